// One tick of the running scope, headless: the trace's scroll and new
// samples, the copy onto the display's canvas and the detection window,
// without the message pump. Beside it, a memcpy of the trace bitmap.
#include "bench/trace_yardstick.h"
#include "channel/channel.h"
#include "window/Kelmun1.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_ScopeTick(benchmark::State& state) {
    TForm1* form = nullptr;
    Application->CreateForm(form);
    for (auto _ : state) form->StepScope();
    delete form;
}
BENCHMARK(BM_ScopeTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
