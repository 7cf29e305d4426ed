// The run-length-limited code and the sector's Reed-Solomon code.
#include "ber/coding/reed_solomon.h"
#include "ber/coding/rll_code.h"
#include "ber/coding/sector_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// The longest run of zeros among the bits first, first + step, ...
int LongestZeros(const std::vector<int>& bits, std::size_t first, std::size_t step) {
    int longest = 0, run = 0;
    for (std::size_t i = first; i < bits.size(); i += step) {
        run = bits[i] ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

std::vector<int> WordBits(std::initializer_list<std::uint16_t> words) {
    std::vector<int> bits;
    for (std::uint16_t w : words) {
        for (int b = 8; b >= 0; --b) bits.push_back((w >> b) & 1);
    }
    return bits;
}

TEST(Rll89Code, EveryPairOfCodewordsKeepsTheRunsOfZerosWithinGAndI) {
    const auto& code = Rll89Codewords();
    for (std::uint16_t u : code) {
        // No codeword has an interleave, or the whole word, of zeros alone:
        // so no run crosses a whole word, and the pairs hold every run.
        const std::vector<int> alone = WordBits({u});
        ASSERT_LT(LongestZeros(alone, 0, 2), 5) << u;
        ASSERT_LT(LongestZeros(alone, 1, 2), 4) << u;
        for (std::uint16_t v : code) {
            const std::vector<int> bits = WordBits({u, v});
            ASSERT_LE(LongestZeros(bits, 0, 1), Rll89MaxZeros) << u << ' ' << v;
            ASSERT_LE(LongestZeros(bits, 0, 2), Rll89MaxInterleaveZeros) << u << ' ' << v;
            ASSERT_LE(LongestZeros(bits, 1, 2), Rll89MaxInterleaveZeros) << u << ' ' << v;
        }
    }
    EXPECT_EQ(Rll89Candidates(), 279);
}

TEST(Rll89Code, EncoderAndDecoderAreInverseOnEveryByte) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint16_t word = Rll89Encode(static_cast<std::uint8_t>(byte));
        ASSERT_LT(word, 512);
        const Rll89Decoded decoded = Rll89Decode(word);
        EXPECT_TRUE(decoded.InCode);
        EXPECT_EQ(decoded.Byte, byte);
    }
}

TEST(Rll89Code, AWordOutsideTheCodeDecodesToANearestCodewordAndIsMarked) {
    const auto& code = Rll89Codewords();
    int outside = 0;
    for (unsigned w = 0; w < 512; ++w) {
        int nearest = 10;
        for (std::uint16_t c : code) nearest = std::min(nearest, std::popcount(w ^ c));
        const Rll89Decoded decoded = Rll89Decode(static_cast<std::uint16_t>(w));
        EXPECT_EQ(decoded.InCode, nearest == 0) << w;
        EXPECT_EQ(std::popcount(w ^ code[decoded.Byte]), nearest) << w;
        outside += !decoded.InCode;
    }
    EXPECT_EQ(outside, 256);
    EXPECT_EQ(Rll89Decode(0).Byte, Rll89Decode(Rll89Encode(0) ^ Rll89Encode(0)).Byte);
}

TEST(Rll89Code, StreamsRoundTripAndCountTheWordsOutsideTheCode) {
    std::vector<std::uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(255 - i);
    std::vector<std::uint8_t> bits(9 * bytes.size()), back(bytes.size());
    Rll89EncodeBits(bytes, bits);
    EXPECT_EQ(Rll89DecodeBits(bits, back), 0);
    EXPECT_EQ(back, bytes);
    // The all-zero word is far outside the code (at least four ones away).
    std::fill(bits.begin() + 9, bits.begin() + 18, 0);
    EXPECT_EQ(Rll89DecodeBits(bits, back), 1);
    EXPECT_EQ(back[0], bytes[0]);
    EXPECT_EQ(back[2], bytes[2]);
}

TEST(Rll89Code, RateLossIsTenLogNineEighths) {
    EXPECT_NEAR(Rll89RateLossDb(), 0.5115, 1e-4);
}

std::vector<unsigned> RandomSymbols(std::mt19937& random, int n) {
    std::vector<unsigned> symbols(n);
    for (unsigned& s : symbols) s = random() & 0x3FF;
    return symbols;
}

// Puts `errors` wrong symbols at distinct random places of the codeword.
void Corrupt(std::mt19937& random, std::vector<unsigned>& codeword, int errors) {
    std::vector<int> places(codeword.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<int>(i);
    std::shuffle(places.begin(), places.end(), random);
    for (int e = 0; e < errors; ++e) codeword[places[e]] ^= 1u + random() % 1023u;
}

class ReedSolomonT : public ::testing::TestWithParam<int> {};

TEST_P(ReedSolomonT, CorrectsUpToTSymbolErrorsAndNeverReturnsTheCodewordBeyond) {
    const int t = GetParam();
    const ReedSolomon rs(SectorCodewordData, t);
    std::mt19937 random(t);
    const int trials = t <= 2 ? 200 : 20;
    int failed = 0;
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<unsigned> sent = RandomSymbols(random, rs.DataSymbols());
        std::vector<unsigned> parity(rs.ParitySymbols());
        rs.Encode(sent, parity);
        sent.insert(sent.end(), parity.begin(), parity.end());

        std::vector<unsigned> received = sent;
        Corrupt(random, received, t);
        EXPECT_EQ(rs.Decode(received), t);
        EXPECT_EQ(received, sent);

        received = sent;
        Corrupt(random, received, t + 1);
        const std::vector<unsigned> before = received;
        const int corrected = rs.Decode(received);
        EXPECT_NE(received, sent);
        if (corrected < 0) {
            ++failed;
            EXPECT_EQ(received, before);
        }
    }
    // Beyond t the decoder sees that it cannot correct, but for small t: a
    // received word lies within t of some other codeword about (n / 1023)^t
    // / t! of the time (0.8 for t = 1, 0.3 for t = 2), and is miscorrected.
    if (t >= 5) {
        EXPECT_EQ(failed, trials);
    } else {
        EXPECT_GT(failed, trials / 10);
        EXPECT_LT(failed, trials * 9 / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Sector, ReedSolomonT, ::testing::Values(1, 2, 5, 20, SectorMaxT));

TEST(ReedSolomon, RefusesCodewordsThatDoNotFit) {
    EXPECT_THROW(ReedSolomon(1000, 12), std::invalid_argument);
    EXPECT_THROW(ReedSolomon(100, 0), std::invalid_argument);
    EXPECT_THROW(SectorCode(0), std::invalid_argument);
    EXPECT_THROW(SectorCode(SectorMaxT + 1), std::invalid_argument);
}

std::vector<std::uint8_t> RandomSector(std::mt19937& random) {
    std::vector<std::uint8_t> user(SectorBytes);
    for (auto& b : user) b = static_cast<std::uint8_t>(random());
    return user;
}

void FlipBits(std::vector<std::uint8_t>& bytes, int first, int count) {
    for (int b = first; b < first + count; ++b) bytes[b / 8] ^= static_cast<std::uint8_t>(0x80u >> (b % 8));
}

TEST(SectorCode, TheInterleaveSpreadsABurstOverItsCodewords) {
    for (int t : {1, 5, 20}) {
        const SectorCode code(t);
        EXPECT_EQ(code.WrittenBytes(), SectorBytes + 10 * t);
        std::mt19937 random(t);
        const std::vector<std::uint8_t> user = RandomSector(random);
        std::vector<std::uint8_t> written(code.WrittenBytes()), decoded(SectorBytes);
        code.Encode(user, written);
        EXPECT_TRUE(std::equal(user.begin(), user.end(), written.begin()));

        // A burst over 4t whole symbols, t in each codeword, in the data, and
        // one in the parity.
        for (int first : {1230, SectorDataBits + 20}) {
            std::vector<std::uint8_t> read = written;
            FlipBits(read, first, SectorInterleave * t * RsSymbolBits);
            const SectorDecoding result = code.Decode(read, decoded);
            EXPECT_FALSE(result.Failed) << t << ' ' << first;
            EXPECT_EQ(result.Corrected, SectorInterleave * t);
            EXPECT_EQ(decoded, user);
        }
        // One symbol longer: a codeword holds t + 1.
        std::vector<std::uint8_t> read = written;
        FlipBits(read, 1230, (SectorInterleave * t + 1) * RsSymbolBits);
        EXPECT_TRUE(code.Decode(read, decoded).Failed);
    }
}

TEST(SectorCode, MoreThanTErrorsCloseToAnotherCodewordAreMiscorrectedNotFailed) {
    // Two sectors differing in their first symbol have codewords 0 that
    // differ in 2t + 1 symbols (the code's least distance): t + 1 of those
    // errors bring the first within t of the second, which the decoder then
    // returns as a correction.
    const int t = 5;
    const SectorCode code(t);
    std::mt19937 random(7);
    std::vector<std::uint8_t> user = RandomSector(random), other = user;
    other[0] ^= 0x80;
    std::vector<std::uint8_t> written(code.WrittenBytes()), writtenOther(code.WrittenBytes());
    code.Encode(user, written);
    code.Encode(other, writtenOther);

    std::vector<int> differing;  // the symbols in which the two differ
    for (int s = 0; s < SectorDataSymbols + 2 * t * SectorInterleave; ++s) {
        const int bit = s < SectorDataSymbols ? s * RsSymbolBits
                                              : SectorDataBits + (s - SectorDataSymbols) * RsSymbolBits;
        bool differs = false;
        const int end = s < SectorDataSymbols ? std::min(bit + RsSymbolBits, SectorDataBits) : bit + RsSymbolBits;
        for (int b = bit; b < end; ++b) {
            differs = differs || ((written[b / 8] ^ writtenOther[b / 8]) & (0x80u >> (b % 8)));
        }
        if (differs) {
            EXPECT_EQ(SectorCode::SymbolOfBit(bit).Codeword, 0);
            differing.push_back(bit);
        }
    }
    ASSERT_EQ(static_cast<int>(differing.size()), 2 * t + 1);

    std::vector<std::uint8_t> read = written, decoded(SectorBytes);
    for (int i = 0; i < t + 1; ++i) {
        for (int b = differing[i]; b < differing[i] + RsSymbolBits; ++b) {
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (b % 8));
            read[b / 8] = static_cast<std::uint8_t>((read[b / 8] & ~mask) | (writtenOther[b / 8] & mask));
        }
    }
    const SectorDecoding result = code.Decode(read, decoded);
    EXPECT_FALSE(result.Failed);
    EXPECT_EQ(result.Corrected, t);
    EXPECT_EQ(decoded, other);
    EXPECT_NE(decoded, user);
}

}  // namespace
