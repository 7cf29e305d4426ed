// What the dashed point paths and the path length share: the pattern word's
// rotation (raster/pattern_word.h) and the fixed-point allowance for diagonal steps.
#pragma once

#include "raster/pattern_word.h"
#include "raster/raster.h"

#include <cstdint>

namespace path_step {

// A diagonal step is sqrt(2) pixels long: one whole pixel plus this fraction
// of 65536 (0.41421 x 65536 = 27145.8).
inline constexpr unsigned DiagonalFraction = 27146;

// Both coordinates change from one point to the next.
inline bool IsDiagonal(const PointXY& a, const PointXY& b) {
    return a.x != b.x && a.y != b.y;
}

// Adds to the 16-bit accumulator, modulo 65536, and reports the carry: one
// more whole pixel of length.
inline bool Accumulate(std::uint16_t& accumulator, unsigned amount) {
    const unsigned sum = accumulator + amount;
    accumulator = static_cast<std::uint16_t>(sum);
    return sum > 0xFFFFu;
}

}  // namespace path_step
