// The random streams of a bundle of blocks side by side, one block to a
// vector lane (ber/blocks/bundle.h): Philox's words for every lane at once.
//
// The lane layout: element (k, l) of an array, lane l's k-th sample, word or
// decision, lies at k * lanes + l. Bits come 32 to a word, as the one-block
// code's 64-bit words hold them, low half first: lane l's bit s is bit s mod
// 32 of element (s / 32, l). A set of lanes (Simd) that the processor lacks
// must not be asked for.
#pragma once

#include "ber/noise/philox.h"
#include "ber/noise/simd.h"

#include <array>
#include <cstdint>
#include <span>

namespace lanes {

// How many blocks a bundle holds on each set of lanes: 8 portable ones (plain
// code, which the compiler vectorises as it can), 4 for SSE2, 8 for AVX2
// and 16 for AVX-512, 32 bits to a lane.
int BundleLanes(Simd simd);
inline constexpr int MaxLanes = 16;

// Bits a word.
inline constexpr int WordBits = 32;

// The words of counters first ... first + n - 1 of every lane's block
// (blocks[l]): word j of counter first + i into out[j][i * stride + l].
void PhiloxBlocks(RandomKey key, Stream stream, std::span<const std::uint64_t> blocks, std::uint32_t first, int n,
                  const std::array<std::uint32_t*, 4>& out, int stride, Simd simd);

}  // namespace lanes
