// Pixel runs written two at a time: the colour byte doubled into a 16-bit
// word and stored unaligned. memcpy is how C++ spells an unaligned store
// without undefined behaviour; the compiler turns it into a single move.
#pragma once

#include <cstdint>
#include <cstring>

namespace pair_store {

inline std::uint16_t Doubled(int colour) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(colour) * 0x0101u);
}

inline void Store2(std::uint8_t* p, std::uint16_t pair) { std::memcpy(p, &pair, sizeof pair); }

inline void Store3(std::uint8_t* p, std::uint16_t pair) {
    Store2(p, pair);
    p[2] = static_cast<std::uint8_t>(pair);
}

// Every pixel from left to right, both included.
inline void StoreSpan(std::uint8_t* left, const std::uint8_t* right, std::uint16_t pair) {
    for (; left < right; left += 2) Store2(left, pair);
    if (left == right) *left = static_cast<std::uint8_t>(pair);
}

}  // namespace pair_store
