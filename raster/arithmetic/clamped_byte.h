// Byte arithmetic that sticks at 0 and 255 instead of wrapping, shared by the
// single-pixel operations, the additive stamps and the sample routines.
#pragma once

#include <cstdint>

namespace clamped_byte {

// Only the low byte of an amount counts. The 8-bit sum is formed in a wider
// register so that its carry lands in bit 8; the carry, spread over every
// bit, saturates the result without a comparison.
inline std::uint8_t Add(std::uint8_t p, int v) {
    const unsigned sum = unsigned{p} + static_cast<std::uint8_t>(v);
    return static_cast<std::uint8_t>(sum | (0u - (sum >> 8)));
}

// Likewise the borrow of the 8-bit difference shows in bit 8 and clears it.
inline std::uint8_t Sub(std::uint8_t p, int v) {
    const unsigned difference = unsigned{p} - static_cast<std::uint8_t>(v);
    return static_cast<std::uint8_t>(difference & (((difference >> 8) & 1u) - 1u));
}

}  // namespace clamped_byte
