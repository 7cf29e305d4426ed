// The engine's random numbers: Philox words in every vector variant, the data
// bits, and the Gaussian noise.
#include "ber/detectors/lane_kernels.h"
#include "ber/noise/data_bits.h"
#include "ber/noise/gaussian.h"
#include "ber/noise/philox.h"
#include "ber/theory/theory.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

// GoogleTest accepts only letters, digits and underscores in a parameter name, so every hyphen is
// dropped. Names must also stay distinct afterwards, so two variants may not differ by hyphens
// alone.
std::string Name(const testing::TestParamInfo<Simd>& info) {
    std::string name = SimdName(info.param);
    std::erase(name, '-');
    return name;
}

class EveryVariant : public testing::TestWithParam<Simd> {};

// The tests of a variant the processor lacks say so and pass.
#define SKIP_UNLESS_SUPPORTED()                                                  \
    if (!SimdSupported(GetParam())) GTEST_SKIP() << SimdName(GetParam()) << " not on this processor"

TEST_P(EveryVariant, PhiloxRunGivesRandom123sWords) {
    SKIP_UNLESS_SUPPORTED();
    const RandomKey key{0xDEADBEEF, 0x01234567};
    // A block number with both halves set, and a run across a counter carry.
    for (const std::uint64_t block : {std::uint64_t{0}, std::uint64_t{0x0000000500000007}}) {
        // Sixteen counters short of 2^32: at i = 16 the unsigned sum first + i wraps to 0, and the
        // expected words still use the same block number.
        const std::uint32_t first = 0xFFFFFFF0u;
        std::array<std::vector<std::uint32_t>, 4> out;
        // The run writes through raw pointers, so each of the four arrays needs its full 32
        // entries beforehand. Array j holds word j of every counter.
        for (auto& o : out) o.resize(32);
        PhiloxRun(key, Stream::Noise, block, first, 32,
                  {out[0].data(), out[1].data(), out[2].data(), out[3].data()}, GetParam());
        for (int i = 0; i < 32; ++i) {
            const PhiloxWords expected = PhiloxAt(key, Stream::Noise, block, first + i);
            for (int j = 0; j < 4; ++j) ASSERT_EQ(out[j][i], expected[j]) << "counter " << i;
        }
    }
}

TEST_P(EveryVariant, GaussianChunkIsTheScalarBoxMullerBitForBit) {
    SKIP_UNLESS_SUPPORTED();
    const RandomKey key = PointKey(99, 14.0);
    // One counter yields four words, which make two normal pairs and so four samples; a chunk
    // therefore uses up Q counters.
    constexpr int Q = NoiseChunk / 4;
    constexpr float Sigma = 19.95f;
    int tailPairs = 0;
    for (std::uint32_t chunk = 0; chunk < 64; ++chunk) {
        std::vector<float> out(NoiseChunk);
        GaussianChunk(key, 3, chunk, Sigma, out.data(), GetParam());
        for (int i = 0; i < Q; ++i) {
            // Chunks take consecutive, disjoint counter ranges: chunk 0 covers 0 to Q - 1 and
            // chunk 1 starts at Q.
            const std::uint32_t counter = chunk * Q + i;
            const PhiloxWords w = PhiloxAt(key, Stream::Noise, 3, counter);
            for (int pair = 0; pair < 2; ++pair) {
                const std::uint32_t radius = w[2 * pair], angle = w[2 * pair + 1];
                NormalPair z = BoxMuller(radius, angle);
                // A radius word this small needs a further random word. It comes from a separate
                // stream at the same counter, indexed by the pair, so the main stream's counters
                // do not shift when a tail occurs.
                if (radius < TailRadiusWords) {
                    ++tailPairs;
                    z = BoxMullerTail(radius, PhiloxAt(key, Stream::NoiseTail, 3, counter)[pair], angle);
                }
                // The chunk is laid out in quarters of Q samples: pair 0's First, pair 0's Second,
                // pair 1's First, pair 1's Second. Comparing bit patterns also tells +0 from -0,
                // which a float comparison would not.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[2 * pair * Q + i]),
                          std::bit_cast<std::uint32_t>(z.First * Sigma));
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[(2 * pair + 1) * Q + i]),
                          std::bit_cast<std::uint32_t>(z.Second * Sigma));
            }
        }
    }
    EXPECT_GT(tailPairs, 0) << "the run should reach the tail path";
}

// Lane l of the lanes' noise is block l's chunk, tails and all; one block's
// number has both halves set.
TEST_P(EveryVariant, GaussianLanesGiveEachBlockItsChunk) {
    SKIP_UNLESS_SUPPORTED();
    const RandomKey key = PointKey(99, 14.0);
    const int lanes = lanes::BundleLanes(GetParam());
    std::vector<std::uint64_t> blocks;
    // Apart from lane 1 the numbers are multiples of 7 (0, 14, 21, ...), so a kernel that assumed
    // consecutive blocks would fail.
    for (int l = 0; l < lanes; ++l) blocks.push_back(l == 1 ? 0x500000003ull : 7 * l);
    std::vector<float> out(static_cast<std::size_t>(lanes) * NoiseChunk), chunkOut(NoiseChunk);
    int tails = 0;
    for (std::uint32_t chunk = 0; chunk < 24; ++chunk) {
        GaussianLanes(key, blocks, chunk, 19.95f, out.data(), GetParam());
        for (int l = 0; l < lanes; ++l) {
            GaussianChunk(key, blocks[l], chunk, 19.95f, chunkOut.data(), GetParam());
            for (int s = 0; s < NoiseChunk; ++s) {
                // Lanes are interleaved sample by sample: with 8 lanes, sample 2 of lane 3 is at 2
                // * 8 + 3 = 19.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[s * lanes + l]), std::bit_cast<std::uint32_t>(chunkOut[s]))
                    << "chunk " << chunk << ", lane " << l << ", sample " << s;
                // The radius words are not at hand here, so tails are recognised by size, beyond
                // 4.9 sigma or about 97.8.
                tails += std::fabs(chunkOut[s]) > 19.95f * 4.9f;
            }
        }
    }
    EXPECT_GT(tails, 0) << "the run should reach the tail path";
}

INSTANTIATE_TEST_SUITE_P(Simd, EveryVariant,
                         testing::Values(Simd::Portable, Simd::Sse2, Simd::Avx2, Simd::Avx512), Name);

TEST(Gaussian, TheTwoPathsMeetAtTheSeam) {
    // Just below the seam the tail path with a middling tail word gives what
    // the single-precision path gives just above it.
    for (std::uint32_t angle : {0u, 0x40000000u, 0x9E3779B9u}) {
        // The seam value itself belongs to the single-precision path; TailRadiusWords - 1 is the
        // last radius word that takes the tail path.
        const NormalPair above = BoxMuller(TailRadiusWords, angle);
        const NormalPair below = BoxMullerTail(TailRadiusWords - 1, 0xFFFFFFFFu, angle);
        // The absolute term matters where the angle brings a component close to zero and the
        // relative margin all but vanishes.
        EXPECT_NEAR(above.First, below.First, 1e-4f * std::fabs(above.First) + 1e-5f);
        EXPECT_NEAR(above.Second, below.Second, 1e-4f * std::fabs(above.Second) + 1e-5f);
    }
    // The far end: u = 2^-65, 9.5 sigma out.
    const NormalPair deepest = BoxMullerTail(0, 0, 0x20000000u);  // angle 0
    // The radius is sqrt(-2 ln u), here sqrt(130 ln 2), about 9.49; taking the hypotenuse removes
    // the angle from the check.
    EXPECT_NEAR(std::hypot(deepest.First, deepest.Second), std::sqrt(2 * 65 * std::log(2.0)), 1e-3);
}

// Moments and tail shares of two million samples against the standard
// normal, with margins of five standard errors or more.
TEST(Gaussian, SamplesAreStandardNormal) {
    const RandomKey key = PointKey(7, 20.0);
    constexpr int Chunks = 2048;
    double sum = 0, squares = 0, fourth = 0;
    long beyond1 = 0, beyond3 = 0, positive = 0;
    std::vector<float> out(NoiseChunk);
    for (std::uint32_t chunk = 0; chunk < Chunks; ++chunk) {
        GaussianChunk(key, 0, chunk, 1.0f, out.data());
        for (float z : out) {
            sum += z;
            // Widening before the multiplication keeps the products, as well as the sums, in
            // double precision.
            squares += double(z) * z;
            fourth += double(z) * z * z * z;
            beyond1 += std::fabs(z) > 1;
            beyond3 += std::fabs(z) > 3;
            positive += z > 0;
        }
    }
    const double n = double(Chunks) * NoiseChunk;
    EXPECT_NEAR(sum / n, 0.0, 5 / std::sqrt(n));
    // The margins follow from the normal's moments 1, 3, 15 and 105: z^2 has variance 3 - 1 = 2,
    // and z^4 has 105 - 9 = 96.
    EXPECT_NEAR(squares / n, 1.0, 5 * std::sqrt(2 / n));
    EXPECT_NEAR(fourth / n, 3.0, 5 * std::sqrt(96 / n));
    // A count of n independent samples is binomial, so its share has standard error sqrt(p (1 - p)
    // / n).
    const auto share = [&](long count, double p) {
        EXPECT_NEAR(count / n, p, 5 * std::sqrt(p * (1 - p) / n)) << "expected " << p;
    };
    // Doubled because the count takes both signs: about 0.317 beyond 1 and 0.0027 beyond 3.
    share(beyond1, 2 * GaussianQ(1));
    share(beyond3, 2 * GaussianQ(3));
    share(positive, 0.5);
}

TEST(DataBits, FollowTheCounterLayoutAndUnpack) {
    const RandomKey key{5, 6};
    std::vector<std::uint64_t> words(6);
    DataBits(key, 11, words);
    // Six words hold 384 bits, of which 379 are asked for, so the unpacking must stop inside the
    // last word.
    std::vector<std::uint8_t> bytes(64 * words.size() - 5);  // a ragged end
    UnpackBits(words, bytes);
    for (std::size_t p = 0; p < bytes.size(); ++p) {
        const PhiloxWords w = PhiloxAt(key, Stream::DataBits, 11, static_cast<std::uint32_t>(p / 128));
        // Each counter supplies 128 bits, lowest bit of word 0 first. Bit 200 is in counter 1,
        // word (200 / 32) % 4 = 2, at position 200 % 32 = 8.
        const int bit = (w[(p / 32) % 4] >> (p % 32)) & 1;
        ASSERT_EQ(bytes[p], bit) << "bit " << p;
    }
}

TEST(PointKey, DependsOnTheSeedAndTheSnrOnly) {
    EXPECT_EQ(PointKey(1, 14.0).Point, PointKey(1, 14.0).Point);
    // The key's two halves are checked apart: the SNR must alter Point, and the seed must alter
    // Seed.
    EXPECT_NE(PointKey(1, 14.0).Point, PointKey(1, 15.0).Point);
    EXPECT_NE(PointKey(1, 14.0).Seed, PointKey(2, 14.0).Seed);
}

}  // namespace
