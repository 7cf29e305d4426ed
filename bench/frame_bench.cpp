// The cost of one frame beside a memcpy of the trace bitmap's bytes.
#include "bench/trace_yardstick.h"
#include "channel/channel.h"
#include "channel/eye_diagram.h"
#include "raster/raster.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct TraceBitmap {
    TraceBitmap() : pixels(TraceBytes), rows(TraceHeight) {
        for (int y = 0; y < TraceHeight; ++y) rows[y] = pixels.data() + std::size_t{TraceWidth} * y;
    }
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t*> rows;
};

// Data bits, precoder, noise, dipulses and clipping.
void BM_FrameArithmetic(benchmark::State& state) {
    BuildPulseTable();
    SeedBitGenerator(1);
    NoiseSigma = DefaultNoiseSigma;
    for (auto _ : state) {
        SynthesizeFrame();
        benchmark::DoNotOptimize(Waveform);
    }
}
BENCHMARK(BM_FrameArithmetic);

// The first screen: clear, 512 samples, zero line and dashed lines.
void BM_FrameDrawing(benchmark::State& state) {
    BuildPulseTable();
    SeedBitGenerator(1);
    NoiseSigma = DefaultNoiseSigma;
    SynthesizeFrame();
    TraceBitmap trace;
    for (auto _ : state) {
        DrawFrameTrace(trace.rows.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameDrawing);

// One frame of the eye diagram: a frame of its own made as the scope's is,
// and its 64 two-bit stretches added to the density map.
void BM_EyeFrame(benchmark::State& state) {
    EyeDiagram eye({.NoiseSigma = 10.0, .Fault = ChannelFault::Clean}, 1, 0);
    for (auto _ : state) {
        eye.AddFrames(1);
        benchmark::DoNotOptimize(eye.Counts().data());
    }
}
BENCHMARK(BM_EyeFrame);

}  // namespace
