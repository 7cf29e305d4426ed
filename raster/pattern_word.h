// The caller's 16-bit dash pattern, shared by the pattern lines and the
// dashed point paths: each pixel uses up one bit, from bit 0, cyclically.
#pragma once

#include <cstdint>

// Rotates the pattern word right by one and reports the bit rotated out,
// which decides whether the next pixel is set.
inline bool NextPatternBit(std::uint16_t& pattern) {
    const bool bit = (pattern & 1u) != 0;
    pattern = static_cast<std::uint16_t>((pattern >> 1) | (bit ? 0x8000u : 0u));
    return bit;
}
