/*
 * Turns drawn random words into a block's data bits, either directly or through the run-length
 * code. In the coded case DrawDataWords sizes a byte buffer with UserBytesFor, fills it with
 * DrawUserBytes and passes it to EncodeUserBytes, which joins 9-bit codewords across 64-bit words.
 * LayBytes places given bytes uncoded at any bit position.
 */
#include "ber/blocks/coded_data.h"

#include "ber/noise/data_bits.h"

#include <array>
#include <cassert>
#include <vector>

namespace {

// Each byte's codeword with its first bit in bit 0, as positions are packed.
const std::array<std::uint16_t, 256>& SentFirstLow() {
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const unsigned w = Rll89Encode(static_cast<std::uint8_t>(b));
            unsigned r = 0;
            // The encoder's highest bit is sent first, so the order is reversed: 110000000 becomes
            // 000000011.
            for (int i = 0; i < Rll89CodeBits; ++i) r |= ((w >> (Rll89CodeBits - 1 - i)) & 1u) << i;
            t[b] = static_cast<std::uint16_t>(r);
        }
        return t;
    }();
    return table;
}

}  // namespace

int CountedBlockBits(DataCode code) {
    return code == DataCode::Rll89 ? CodedBlockBits : BlockBits;
}

// Rounded up so that the last codeword reaches the end. With a lead of 3, one word needs (64 + 3 +
// 8) / 9 = 8 bytes, the last codeword starting at position 60 and being cut at 64.
std::size_t UserBytesFor(std::size_t words) {
    return (64 * words + CodedLead + Rll89CodeBits - 1) / Rll89CodeBits;
}

void DrawUserBytes(RandomKey key, std::uint64_t block, std::span<std::uint8_t> user, Simd simd, Stream stream) {
    // Rounded up to pairs of 64-bit words, so 17 bytes draw 4 words. Byte 9 then comes from bits 8
    // to 15 of word 1.
    std::vector<std::uint64_t> drawn((user.size() + 15) / 16 * 2);
    DataBits(key, block, drawn, simd, stream);
    for (std::size_t i = 0; i < user.size(); ++i) user[i] = static_cast<std::uint8_t>(drawn[i / 8] >> (8 * (i % 8)));
}

void EncodeUserBytes(std::span<const std::uint8_t> user, std::span<std::uint64_t> words) {
    assert(user.size() == UserBytesFor(words.size()));
    const auto& table = SentFirstLow();
    // Codewords are merged with OR, so leftover bits would corrupt them.
    std::fill(words.begin(), words.end(), 0);
    const std::int64_t end = 64 * static_cast<std::int64_t>(words.size());
    for (std::size_t j = 0; j < user.size(); ++j) {
        std::uint64_t bits = table[user[j]];
        std::int64_t at = static_cast<std::int64_t>(Rll89CodeBits * j) - CodedLead;
        // Only the first codeword can start before the block, as the lead is shorter than a
        // codeword; its bits before position 0 are shifted out.
        if (at < 0) {
            bits >>= -at;
            at = 0;
        }
        const auto w = static_cast<std::size_t>(at / 64);
        const int shift = static_cast<int>(at % 64);
        words[w] |= bits << shift;
        // At shift 60 four bits fit and the other five go to the next word. The second test drops
        // them when the block ends there.
        if (shift + Rll89CodeBits > 64 && at + (64 - shift) < end) words[w + 1] |= bits >> (64 - shift);
    }
}

void LayBytes(std::span<const std::uint8_t> bytes, int first, std::span<std::uint64_t> words) {
    assert(static_cast<std::size_t>(first) + 8 * bytes.size() <= 64 * words.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int k = 0; k < 8; ++k) {
            const std::size_t p = static_cast<std::size_t>(first) + 8 * i + static_cast<std::size_t>(k);
            const std::uint64_t bit = std::uint64_t{1} << (p % 64);
            // Bits are cleared as well as set, so old contents are replaced while bits outside the
            // range stay as they were.
            if ((bytes[i] >> (7 - k)) & 1u) {
                words[p / 64] |= bit;
            } else {
                words[p / 64] &= ~bit;
            }
        }
    }
}

void DrawDataWords(RandomKey key, std::uint64_t block, std::span<std::uint64_t> words, DataCode code, Simd simd,
                   Stream stream) {
    if (code == DataCode::None) {
        DataBits(key, block, words, simd, stream);
        return;
    }
    std::vector<std::uint8_t> user(UserBytesFor(words.size()));
    DrawUserBytes(key, block, user, simd, stream);
    EncodeUserBytes(user, words);
}
