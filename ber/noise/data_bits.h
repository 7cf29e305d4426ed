// The bit source: random data bits from the DataBits stream, 64 to a word.
#pragma once

#include "ber/noise/philox.h"

#include <cstdint>
#include <span>

// Bits a DataBits counter carries.
inline constexpr int BitsPerCounter = 128;

// Data bits 0 ... 64 words.size() - 1 of a block, bit p in bit p mod 64 of
// words[p / 64]: bit p is bit p mod 32 of word (p / 32) mod 4 of counter
// p / 128. words.size() is even.
void DataBits(RandomKey key, std::uint64_t block, std::span<std::uint64_t> words,
              Simd simd = BestSimd(), Stream stream = Stream::DataBits);

// Spreads packed bits into bytes of 0 or 1, bit p into bytes[p].
void UnpackBits(std::span<const std::uint64_t> words, std::span<std::uint8_t> bytes);
