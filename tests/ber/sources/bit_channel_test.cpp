// The channel at bit rate against the scope's frame, the precoder, and the
// shapes of the four faults on a noiseless stream.
#include "ber/blocks/block.h"
#include "ber/detectors/detectors.h"
#include "ber/noise/data_bits.h"
#include "ber/sources/bit_channel.h"
#include "channel/channel.h"
#include "channel/faults.h"
#include "tests/support/block_levels.h"
#include "tests/support/test_bitmap.h"
#include "tests/support/trace_digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

int Mod(int a, int m) { return ((a % m) + m) % m; }

// ---------------------------------------------------------------------------
// The precoder

TEST(Precoder, PackedWordsMatchTheBitByBitRecursion) {
    // Ones at both ends of the words, so that the carry between words shows.
    const std::vector<std::uint64_t> data = {0xC000000000000003u, 0x8000000000000001u,
                                             0x0123456789ABCDEFu, 0, 0xFFFFFFFFFFFFFFFFu};
    std::vector<std::uint64_t> precoded(data.size());
    Precode(data, precoded);
    int c1 = 0, c2 = 0;  // c[k - 1], c[k - 2]
    for (std::size_t k = 0; k < 64 * data.size(); ++k) {
        const int b = (data[k / 64] >> (k % 64)) & 1;
        const int c = b ^ c2;
        ASSERT_EQ((precoded[k / 64] >> (k % 64)) & 1, static_cast<std::uint64_t>(c)) << "bit " << k;
        c2 = c1;
        c1 = c;
    }
}

// ---------------------------------------------------------------------------
// The bit-rate channel is the frame's channel at the bit instants

class BitRateChannel : public testing::TestWithParam<double> {};

TEST_P(BitRateChannel, EqualsTheFramesWaveformAtItsBitInstants) {
    BuildPulseTable();
    SeedBitGenerator(31);
    NoiseGeneratorState = 0;
    NoiseSigma = GetParam();
    SynthesizeFrame();

    // The frame's 64 data bits as one stream, precoded from the zero state.
    std::vector<std::uint64_t> data(2, 0), precodedWords(2);
    for (int k = 0; k < FrameBits; ++k) data[0] |= std::uint64_t(InputBits[k] & 1) << k;
    Precode(data, precodedWords);
    std::vector<std::uint8_t> precoded(FrameBits);
    UnpackBits(precodedWords, precoded);
    for (int k = 0; k < FrameBits; ++k) ASSERT_EQ(precoded[k], PrecodedBits[k]) << "bit " << k;

    // Bit k sits at frame sample 16 ((k + 32) mod 64); the same noise there.
    std::vector<float> noise(FrameBits), samples(FrameBits);
    for (int k = 0; k < FrameBits; ++k) noise[k] = NoiseSamples[16 * Mod(k + 32, FrameBits)];
    Pr4Received(precoded, 0, noise, samples);
    for (int k = 0; k < FrameBits; ++k) {
        EXPECT_NEAR(samples[k], Waveform[16 * Mod(k + 32, FrameBits)], 1e-3) << "bit " << k;
    }
}

// Without noise, at the scope's loudest noise, and at a level that clips.
INSTANTIATE_TEST_SUITE_P(Noise, BitRateChannel, testing::Values(0.0, 20.0, 60.0));

// The engine's sliding window decides the frames' bit instants, in the order
// the scope samples them, as the scope's digits show.
TEST(SlidingWindowDetector, DecidesAsTheScopesDigitsShow) {
    BuildPulseTable();
    SeedBitGenerator(2024);
    NoiseGeneratorState = 0;
    NoiseSigma = SnrTable[6].Sigma;  // 15 dB: some wrong decisions
    TestBitmap trace(TraceWidth, TraceHeight);
    int wrong = 0;
    for (int frame = 0; frame < 4; ++frame) {
        BuildFrame(trace.Rows());
        std::vector<float> samples;
        for (int i = 0; i < FrameBits; ++i) samples.push_back(Waveform[16 * ((16 + i) % FrameBits)]);
        std::vector<std::uint8_t> decided(FrameBits);
        SlidingWindowDetector detector;  // a new frame starts the window at 0
        detector.Decide(samples, decided.data());

        int decision = 0;
        for (int tick = 0; tick < 8 * FrameBits; ++tick) {
            if (!AdvanceScope(trace.Rows())) continue;
            ASSERT_EQ(ReadDigit(trace, 8), '0' + decided[decision]) << "frame " << frame << " bit " << decision;
            wrong += decided[decision] != InputBits[BitCursor];
            ++decision;
        }
        EXPECT_EQ(detector.Center(), WindowCenter);
    }
    EXPECT_GT(wrong, 0) << "the comparison should include wrong decisions";
}

// ---------------------------------------------------------------------------
// Faults on a noiseless stream

// A noiseless block with the given faults, and what each sample adds to the
// clean channel's level.
struct NoiselessBlock {
    explicit NoiselessBlock(const FaultSettings& faults) : plan(Plan(faults)), simulator(plan) {
        simulator.Run(17);
        block_levels::Levels levels = block_levels::Of(plan.Key, 17);
        precoded = std::move(levels.Precoded);
        clean = std::move(levels.Clean);
    }

    static PointPlan Plan(const FaultSettings& faults) {
        PointPlan p;
        p.Key = PointKey(5, 16.0);
        p.Sigma = 0;
        p.Faults = faults;
        return p;
    }

    // Block time of sample p: the first counted bit is at t = 0.
    static double Time(int p) { return p - WarmupBits; }

    PointPlan plan;
    BlockSimulator simulator;
    std::vector<std::uint8_t> precoded;
    std::vector<float> clean;
};

TEST(Faults, AllOffLeavesTheCleanChannel) {
    NoiselessBlock block({});
    for (int p = 0; p < BlockSamples; ++p) ASSERT_EQ(block.simulator.Samples()[p], block.clean[p]) << p;
}

TEST(Faults, DcOffsetAddsAConstantBeforeTheClip) {
    NoiselessBlock block({.DcOffset = 70});
    for (int p = 0; p < BlockSamples; ++p) {
        // +100 + 70 clips at 158.
        ASSERT_EQ(block.simulator.Samples()[p], std::min(block.clean[p] + 70.0f, ClipLimit)) << p;
    }
}

TEST(Faults, BaselineWanderIsASinusoidOfItsAmplitudeAndPeriod) {
    constexpr double Amplitude = 40, Period = 1000;
    NoiselessBlock block({.WanderAmplitude = Amplitude, .WanderPeriod = Period});
    std::vector<double> wander(BlockSamples);
    for (int p = 0; p < BlockSamples; ++p) wander[p] = block.simulator.Samples()[p] - block.clean[p];
    EXPECT_NEAR(*std::max_element(wander.begin(), wander.end()), Amplitude, 0.01);
    EXPECT_NEAR(*std::min_element(wander.begin(), wander.end()), -Amplitude, 0.01);
    for (int p = 0; p + 1000 < BlockSamples; p += 37) {
        ASSERT_NEAR(wander[p + 1000], wander[p], 1e-3) << "one period on";
        ASSERT_NEAR(wander[p + 500], -wander[p], 1e-3) << "half a period on";
        // Quarter-period symmetry: sin^2 + cos^2 = 1.
        ASSERT_NEAR(std::hypot(wander[p], wander[p + 250]), Amplitude, 1e-3);
    }
}

TEST(Faults, AsperitiesJumpByTheirAmplitudeAndDecayWithTheirTimeConstant) {
    constexpr double Amplitude = 30, Tau = 8, Spacing = 500;
    NoiselessBlock block({.AsperityAmplitude = Amplitude, .AsperityTau = Tau, .AsperitySpacing = Spacing});
    const double decay = std::exp(-1 / Tau);
    int strikes = 0;
    double previous = 0;
    bool known = true;  // whether `previous` could be read back
    for (int p = 0; p < BlockSamples; ++p) {
        // Where asperities pile up on a +100 the sum clips, and the fault
        // cannot be read back; such samples and the step after them are
        // left out.
        if (std::fabs(block.simulator.Samples()[p]) == ClipLimit) {
            ASSERT_GT(block.clean[p] + 2 * Amplitude, ClipLimit) << p;
            known = false;
            continue;
        }
        const double v = block.simulator.Samples()[p] - block.clean[p];
        ASSERT_GE(v, -1e-3) << p;
        if (!known) {
            previous = v;
            known = true;
            continue;
        }
        const double rise = v - previous * decay;
        if (rise > 1e-3 * Amplitude) {
            // A strike within the last bit period: a full jump, decayed by
            // the part of a period since it struck (two, now and then).
            ASSERT_LE(rise, 2 * Amplitude + 1e-2) << p;
            ASSERT_GE(rise, Amplitude * decay - 1e-2) << p;
            strikes += rise > Amplitude + 1e-2 ? 2 : 1;
        } else {
            ASSERT_NEAR(rise, 0, 2e-3 * std::max(1.0, v)) << p;
        }
        previous = v;
    }
    // Poisson: mean 133 strikes over the block's 66,560 bits; +-5 sigma.
    const double mean = BlockSamples / Spacing;
    EXPECT_NEAR(strikes, mean, 5 * std::sqrt(mean));
}

TEST(Faults, SamplingPhaseSamplesTheDipulsesOffTheBitInstant) {
    constexpr double Phase = 0.25;
    NoiselessBlock block({.SamplingPhase = Phase});
    // Sum the dipulses of the precoded ones within 32 bits, from the sinc
    // itself.
    const auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); };
    double largestIsi = 0;
    for (int k = 0; k < BlockSamples; k += 13) {
        double v = 0;
        for (int i = std::max(0, k - 32); i <= k + 32; ++i) {
            const double t = k + Phase - i;
            if (block.precoded[i]) v += 100 * (sinc(t) - sinc(t - 2));
        }
        v = std::clamp(v, -158.0, 158.0);
        ASSERT_NEAR(block.simulator.Samples()[k], v, 1e-3) << k;
        largestIsi = std::max(largestIsi, std::fabs(v - block.clean[k]));
    }
    EXPECT_GT(largestIsi, 30) << "a quarter bit late brings intersymbol interference";
}

TEST(Faults, TheSweepEqualsTheFunctionOfTime) {
    // The engine adds faults in one sweep at one sample a bit and the scope at
    // sixteen; both must follow At(t).
    const FaultSettings settings{.DcOffset = -12,
                                 .WanderAmplitude = 30,
                                 .WanderPeriod = 64,
                                 .AsperityAmplitude = 90,
                                 .AsperityTau = 5,
                                 .AsperitySpacing = 40};
    const AdditiveFaults faults(settings, 1.1, {-7.5, 3.25, 3.5, 60.0, 2000.0});
    for (double step : {1.0, 1.0 / 16}) {
        std::vector<float> samples(3000, 0.0f);
        faults.AddTo(samples, -20.0, step);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_NEAR(samples[i], faults.At(-20.0 + i * step), 1e-4) << "step " << step << " sample " << i;
        }
    }
}

}  // namespace
