// The noiseless levels of the ideal PR4 channel for one engine block, drawn
// from the block's own data bits: what every channel of the engine aims at.
#pragma once

#include "ber/blocks/block.h"
#include "ber/noise/data_bits.h"
#include "ber/sources/bit_channel.h"

#include <cstdint>
#include <vector>

namespace block_levels {

struct Levels {
    std::vector<std::uint8_t> Precoded;  // one a byte, reaching past the block
    std::vector<float> Clean;            // 100 (c[k] - c[k - 2]), BlockSamples of them
};

inline Levels Of(RandomKey key, std::uint64_t block) {
    std::vector<std::uint64_t> words((BlockSamples + DipulseSpan + 127) / 128 * 2);
    std::vector<std::uint64_t> precodedWords(words.size());
    DataBits(key, block, words);
    Precode(words, precodedWords);
    Levels levels;
    levels.Precoded.resize(BlockSamples + DipulseSpan);
    UnpackBits(precodedWords, levels.Precoded);
    levels.Clean.resize(BlockSamples);
    Pr4Levels(levels.Precoded, 0, levels.Clean);
    return levels;
}

}  // namespace block_levels
