/*
 * Builds the code's two tables once, on first use, and serves encoding and decoding from them by
 * lookup. MakeTables sifts all 512 words through Qualifies, cuts the survivors down to 256, and
 * fills the decoding table by searching the encoding one, so the two cannot disagree. The
 * functions for whole stretches of bits apply the same tables nine bits at a time.
 */
#include "ber/coding/rll_code.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <vector>

namespace {

constexpr int EdgeZeros = 2;

struct Runs {
    int Leading = 0;
    int Trailing = 0;
    int Longest = 0;
};

// The runs of zeros of `count` bits of `word` taken every `step` bits from
// bit `top` downward (the order they are sent in).
Runs ZeroRuns(unsigned word, int top, int step, int count) {
    Runs runs;
    int run = 0;
    bool seenOne = false;
    for (int i = 0; i < count; ++i) {
        const bool one = (word >> (top - i * step)) & 1u;
        if (one) {
            if (!seenOne) runs.Leading = run;
            seenOne = true;
            run = 0;
        } else {
            runs.Longest = std::max(runs.Longest, ++run);
        }
    }
    // Without a one the whole stretch is both the leading and the trailing run, so four or five
    // zeros exceed the edge limit and the word is refused.
    if (!seenOne) runs.Leading = count;
    runs.Trailing = run;
    return runs;
}

bool Fits(const Runs& runs, int inside) {
    return runs.Leading <= EdgeZeros && runs.Trailing <= EdgeZeros && runs.Longest <= inside;
}

// A word must pass as sent and in both interleaves: bits 8, 6, 4, 2, 0 and bits 7, 5, 3, 1. For
// example 001000100 has runs of 2, 3 and 2 and passes the first test, but its bits 7, 5, 3, 1 are
// all zero, so the last test refuses it.
bool Qualifies(unsigned word) {
    return Fits(ZeroRuns(word, 8, 1, 9), Rll89MaxZeros) && Fits(ZeroRuns(word, 8, 2, 5), Rll89MaxInterleaveZeros) &&
           Fits(ZeroRuns(word, 7, 2, 4), Rll89MaxInterleaveZeros);
}

struct Tables {
    int Candidates = 0;
    std::array<std::uint16_t, 256> Encode{};
    std::array<Rll89Decoded, 512> Decode{};
};

Tables MakeTables() {
    Tables tables;
    std::vector<std::uint16_t> words;
    for (unsigned w = 0; w < 512; ++w) {
        if (Qualifies(w)) words.push_back(static_cast<std::uint16_t>(w));
    }
    tables.Candidates = static_cast<int>(words.size());
    assert(words.size() >= 256);
    // More ones: more transitions for the timing loop and fewer zeros to
    // leave the survivors apart.
    std::stable_sort(words.begin(), words.end(),
                     [](std::uint16_t a, std::uint16_t b) { return std::popcount(a) > std::popcount(b); });
    // The words were collected in increasing order and the sort is stable, so where the cut falls
    // among words with equally many ones, the larger ones go, whatever the library.
    words.resize(256);
    std::sort(words.begin(), words.end());
    std::copy(words.begin(), words.end(), tables.Encode.begin());

    for (unsigned w = 0; w < 512; ++w) {
        // 10 is above the largest possible distance of 9, so the first codeword is always taken;
        // the strict comparison then keeps the smaller codeword on a tie.
        int best = 0, bestDistance = 10;
        for (int b = 0; b < 256; ++b) {
            const int distance = std::popcount(w ^ tables.Encode[b]);
            if (distance < bestDistance) {
                best = b;
                bestDistance = distance;
            }
        }
        tables.Decode[w] = {static_cast<std::uint8_t>(best), bestDistance == 0};
    }
    return tables;
}

const Tables& TheTables() {
    // A local static is initialised once even when several threads make the first call together.
    static const Tables tables = MakeTables();
    return tables;
}

}  // namespace

double Rll89RateLossDb() {
    return 10 * std::log10(static_cast<double>(Rll89CodeBits) / Rll89UserBits);
}

const std::array<std::uint16_t, 256>& Rll89Codewords() {
    return TheTables().Encode;
}

int Rll89Candidates() {
    return TheTables().Candidates;
}

double Rll89OnesShare() {
    int ones = 0;
    for (std::uint16_t w : TheTables().Encode) ones += std::popcount(w);
    return ones / (256.0 * Rll89CodeBits);
}

std::uint16_t Rll89Encode(std::uint8_t byte) {
    return TheTables().Encode[byte];
}

Rll89Decoded Rll89Decode(std::uint16_t word) {
    // The mask keeps the index within the table's 512 entries; bits above the ninth are ignored.
    return TheTables().Decode[word & 0x1FF];
}

void Rll89EncodeBits(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> bits) {
    assert(bits.size() == Rll89CodeBits * bytes.size());
    const auto& encode = TheTables().Encode;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned word = encode[bytes[i]];
        for (int b = 0; b < Rll89CodeBits; ++b) bits[Rll89CodeBits * i + b] = (word >> (8 - b)) & 1u;
    }
}

int Rll89DecodeBits(std::span<const std::uint8_t> bits, std::span<std::uint8_t> bytes) {
    assert(bits.size() == Rll89CodeBits * bytes.size());
    const auto& decode = TheTables().Decode;
    int outside = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned word = 0;
        for (int b = 0; b < Rll89CodeBits; ++b) word = (word << 1) | (bits[Rll89CodeBits * i + b] & 1u);
        bytes[i] = decode[word].Byte;
        outside += !decode[word].InCode;
    }
    return outside;
}
