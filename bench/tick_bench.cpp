// One tick of the running scope, headless: the trace's scroll and new
// samples, the copy onto the display's canvas and the detection window,
// without the message pump. Beside it, a memcpy of the trace bitmap.
#include "channel/channel.h"
#include "window/Kelmun1.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t TraceBytes = std::size_t{TraceWidth} * TraceHeight;

void BM_MemcpyTraceBitmap(benchmark::State& state) {
    std::vector<std::uint8_t> from(TraceBytes, 7), to(TraceBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), TraceBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TraceBytes));
}
BENCHMARK(BM_MemcpyTraceBitmap);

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
