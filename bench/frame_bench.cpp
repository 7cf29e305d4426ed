// The cost of one frame beside a memcpy of the trace bitmap's bytes.
#include "channel/channel.h"
#include "raster/raster.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t TraceBytes = std::size_t{TraceWidth} * TraceHeight;  // 163,840

struct TraceBitmap {
    TraceBitmap() : pixels(TraceBytes), rows(TraceHeight) {
        for (int y = 0; y < TraceHeight; ++y) rows[y] = pixels.data() + std::size_t{TraceWidth} * y;
    }
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t*> rows;
};

void BM_MemcpyTraceBitmap(benchmark::State& state) {
    std::vector<std::uint8_t> from(TraceBytes, 7), to(TraceBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), TraceBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TraceBytes));
}
BENCHMARK(BM_MemcpyTraceBitmap);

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

}  // namespace
