// The yardstick of the scope's benchmarks: a memcpy of the trace bitmap's
// 163,840 bytes, registered by every benchmark program that includes it.
#pragma once

#include "channel/channel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline constexpr std::size_t TraceBytes = std::size_t{TraceWidth} * TraceHeight;

inline void BM_MemcpyTraceBitmap(benchmark::State& state) {
    std::vector<std::uint8_t> from(TraceBytes, 7), to(TraceBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), TraceBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TraceBytes));
}
BENCHMARK(BM_MemcpyTraceBitmap);
