// The Lorentzian channel and its equaliser: what the design reports against
// what the simulated channel does, the fixed threshold against its exact
// rate, the Viterbi detector against the continuous-time bound, the scope's
// frame against the engine, and counts that depend on the seed alone.
#include "ber/blocks/block.h"
#include "ber/counting/interval.h"
#include "ber/run/point.h"
#include "ber/sources/bit_channel.h"
#include "ber/sources/lorentzian_channel.h"
#include "ber/theory/recording_theory.h"
#include "ber/theory/theory.h"
#include "channel/channel.h"
#include "channel/equaliser.h"
#include "tests/support/block_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

ReadChannel Lorentzian(double density, double jitter = 0, int taps = 11, FrontEnd frontEnd = {}) {
    return {.Model = ChannelModel::Lorentzian,
            .Filter = frontEnd,
            .Density = density,
            .EqualiserTaps = taps,
            .Jitter = jitter};
}

// One block of the Lorentzian channel, its equaliser designed for `designSnr`
// and run with noise of standard deviation `sigma`, beside the ideal levels.
struct LorentzianBlock {
    LorentzianBlock(const ReadChannel& channel, double designSnr, double sigma, std::uint64_t block) {
        PointPlan plan;
        plan.Key = PointKey(7, designSnr);
        plan.Sigma = static_cast<float>(sigma);
        plan.Channel = channel;
        plan.EqualiserDesign = DesignEqualiser(channel, SigmaForSnr(designSnr));
        design = plan.EqualiserDesign;
        BlockSimulator simulator(plan);
        tally = simulator.Run(block);
        samples.assign(simulator.Samples().begin(), simulator.Samples().end());
        clean = block_levels::Of(plan.Key, block).Clean;
    }

    // The mean square of the samples' distance from the ideal levels over
    // the counted bits.
    double MeanSquareDeviation() const {
        double sum = 0;
        for (int k = WarmupBits; k < WarmupBits + BlockBits; ++k) {
            const double e = samples[k] - clean[k];
            sum += e * e;
        }
        return sum / BlockBits;
    }

    double LargestDeviation() const {
        double largest = 0;
        for (int k = 0; k < BlockSamples; ++k) largest = std::max(largest, std::fabs(double(samples[k]) - clean[k]));
        return largest;
    }

    Equaliser design;
    BlockTally tally;
    std::vector<float> samples, clean;
};

// ---------------------------------------------------------------------------
// The design's figures are what the channel does

struct DesignCase {
    const char* name;
    double density, jitter, designSnr;
    bool noise;  // run with the noise the equaliser was designed for
    FrontEnd frontEnd = {};
};

class EqualiserFigures : public testing::TestWithParam<DesignCase> {};

// Without noise and jitter the samples' mean-squared distance from the
// ideal levels is the residual ISI alone; the jitter's noise and the white
// noise through the taps add their variances, independent of the bits.
TEST_P(EqualiserFigures, TheSamplesMeanSquaredDeviationIsWhatTheDesignReports) {
    const DesignCase c = GetParam();
    const double sigma = c.noise ? SigmaForSnr(c.designSnr) : 0.0;
    double measured = 0;
    Equaliser design;
    for (std::uint64_t block : {3u, 4u}) {
        const LorentzianBlock b(Lorentzian(c.density, c.jitter, 11, c.frontEnd), c.designSnr, sigma, block);
        measured += b.MeanSquareDeviation() / 2;
        design = b.design;
    }
    const double reported = design.ResidualIsiRms * design.ResidualIsiRms +
                            design.JitterNoiseRms * design.JitterNoiseRms +
                            sigma * sigma * design.NoiseEnhancement;
    EXPECT_NEAR(measured / reported, 1.0, 0.05) << "measured " << measured << ", reported " << reported;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Density, EqualiserFigures, testing::Values(
    DesignCase{"HalfAt30dB",           0.5, 0.0,  30, false},
    DesignCase{"OneAt30dB",            1.0, 0.0,  30, false},
    DesignCase{"TwoAt20dB",            2.0, 0.0,  20, false},
    DesignCase{"TwoAt30dB",            2.0, 0.0,  30, false},
    DesignCase{"ThreeAt30dB",          3.0, 0.0,  30, false},
    DesignCase{"FourAt30dB",           4.0, 0.0,  30, false},
    DesignCase{"TwoAt22dBWithNoise",   2.0, 0.0,  22, true},
    DesignCase{"TwoWithUnfilteredNoise", 2.0, 0.0, 22, true, {FrontEndKind::None}},
    DesignCase{"TwoWithButterworthNoise", 2.0, 0.0, 22, true, {FrontEndKind::Butterworth, 4, 0.45}},
    DesignCase{"ThreeWithButterworthJitter", 3.0, 0.05, 26, true, {FrontEndKind::Butterworth, 2, 0.6}},
    DesignCase{"OneWithJitter",        1.0, 0.2,  30, false},
    DesignCase{"ThreeWithJitterNoise", 3.0, 0.05, 26, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Near D = 2, where PR4 fits the Lorentzian, every noiseless sample lies
// within the reported residual ISI of its ideal level, well inside the
// fixed threshold's margin, so neither it nor Viterbi errs: with every front
// end (the low-pass's cut tail of small taps adds to the peak, not the rms).
TEST(Equaliser, NearDensityTwoTheNoiselessSamplesLieWithinTheResidualIsi) {
    const FrontEnd frontEnds[] = {{FrontEndKind::None}, {FrontEndKind::IdealLowPass},
                                  {FrontEndKind::Butterworth, 4, 0.45}};
    for (const FrontEnd& f : frontEnds) {
        for (double density : {1.5, 2.0, 2.5}) {
            const LorentzianBlock b(Lorentzian(density, 0, 11, f), 30, 0.0, 9);
            const std::string where = FrontEndName(f) + " at D = " + std::to_string(density);
            EXPECT_LE(b.LargestDeviation(), b.design.ResidualIsiPeak + 1e-3) << where;
            EXPECT_LT(b.design.ResidualIsiPeak, 25) << where;
            EXPECT_GT(b.LargestDeviation(), 0.5 * b.design.ResidualIsiPeak) << "the bound should be tight: " << where;
            EXPECT_EQ(b.tally.Detectors[static_cast<int>(DetectorKind::Threshold)].Errors, 0u) << where;
            EXPECT_EQ(b.tally.Detectors[static_cast<int>(DetectorKind::Viterbi)].Errors, 0u) << where;
        }
    }
}

// The exact average reduces to the ideal channel's formula on the ideal
// channel's response: a 0 errs with 2 Q(50 / sigma), a 1 with Q(50 / sigma)
// less the chance of crossing the far threshold.
TEST(EqualisedThresholdBer, OnTheIdealResponseIsOnePointFiveQ) {
    Equaliser ideal;
    ideal.Response = {100, 0, -100};
    ideal.NoiseEnhancement = 1;
    for (double sigma : {10.0, 20.0, 40.0}) {
        const double expected = 1.5 * GaussianQ(50 / sigma) - 0.5 * GaussianQ(150 / sigma);
        EXPECT_NEAR(EqualisedThresholdBer(ideal, sigma), expected, 1e-12 * expected + 1e-300) << sigma;
    }
}

// ---------------------------------------------------------------------------
// Error rates against theory

EngineSettings Only(DetectorKind kind, const ReadChannel& channel) {
    EngineSettings s;
    s.Detectors = {false, false, false};
    s.Detectors[static_cast<int>(kind)] = true;
    s.Channel = channel;
    s.Threads = 2;
    return s;
}

struct RateCase {
    const char* name;
    double density, snr;
};

class LorentzianThreshold : public testing::TestWithParam<RateCase> {};

// The interval at 99.99 %, as for the ideal channel, with 5,000 errors.
TEST_P(LorentzianThreshold, TheIntervalHoldsTheExactAverageOverTheResidualIsi) {
    EngineSettings s = Only(DetectorKind::Threshold, Lorentzian(GetParam().density));
    s.TargetErrors = 5000;
    Engine engine(s);
    const PointResult r = RunPoint(engine, GetParam().snr);
    ASSERT_TRUE(r.Lorentzian);
    const double theory = EqualisedThresholdBer(r.Lorentzian->Design, r.Sigma);
    const ErrorTally& t = r.Tallies[static_cast<int>(DetectorKind::Threshold)];
    const RateInterval interval = ErrorRateInterval(r.Bits, t.Errors, t.Events, 0.9999);
    EXPECT_EQ(r.Reason, StopReason::Errors);
    EXPECT_LE(interval.Low, theory);
    EXPECT_GE(interval.High, theory);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Density, LorentzianThreshold, testing::Values(
    RateCase{"Half",       0.5, 22},
    RateCase{"OneAndHalf", 1.5, 22},
    RateCase{"Two",        2.0, 22},
    RateCase{"Three",      3.0, 25}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// No detector beats the continuous-time bound; the Viterbi detector, which
// sees the equaliser's coloured noise, stays above it at every density.
TEST(LorentzianViterbi, NeverBeatsTheContinuousTimeBound) {
    const RateCase cases[] = {{"", 0.5, 24}, {"", 1, 21}, {"", 2, 21}, {"", 3, 26}, {"", 4, 30}};
    for (const RateCase& c : cases) {
        EngineSettings s = Only(DetectorKind::Viterbi, Lorentzian(c.density));
        s.TargetErrors = 200;
        s.MaxBits = 20'000'000;
        Engine engine(s);
        const PointResult r = RunPoint(engine, c.snr);
        const ErrorTally& t = r.Tallies[static_cast<int>(DetectorKind::Viterbi)];
        const double bound = MatchedFilterBound(ContinuousTimeDistance(c.density), r.Sigma);
        EXPECT_GE(ErrorRateInterval(r.Bits, t.Errors, t.Events).High, bound) << "D = " << c.density;
        EXPECT_GT(t.Errors, 0u) << "D = " << c.density << ": the check needs errors to mean anything";
    }
}

// ---------------------------------------------------------------------------
// Counts depend on the seed and the settings only (the threads' share is in
// the engine's tests)

// The equaliser's memory and the jitter belong to their block: a block comes
// out the same whichever block its simulator ran before.
TEST(LorentzianEngine, ABlockComesOutTheSameAfterAnyOther) {
    PointPlan plan;
    plan.Key = PointKey(3, 20.0);
    plan.Sigma = static_cast<float>(SigmaForSnr(20.0));
    plan.Channel = Lorentzian(2, 0.1);
    plan.EqualiserDesign = DesignEqualiser(plan.Channel, plan.Sigma);
    BlockSimulator fresh(plan), used(plan);
    fresh.Run(5);
    used.Run(11);
    used.Run(5);
    EXPECT_TRUE(std::equal(fresh.Samples().begin(), fresh.Samples().end(), used.Samples().begin()));
}

// ---------------------------------------------------------------------------
// The scope's frame is the same channel

// The frame's 64 bits played over and over through the engine's stages give,
// once the stream has run in, the frame's samples at its bit instants: bit
// k at frame sample 16 ((k + 32) mod 64), with the frame's noise there.
TEST(LorentzianFrame, AtItsBitInstantsIsTheEnginesChannel) {
    BuildPulseTable();
    SeedBitGenerator(31);
    NoiseGeneratorState = 0;
    NoiseSigma = 10.0;  // 20 dB
    FrameFault = ChannelFault::Lorentzian;
    SynthesizeFrame();
    FrameFault = ChannelFault::Clean;
    const auto frameSample = [](int k) { return SamplesPerBit * (((k + 32) % FrameBits + FrameBits) % FrameBits); };

    const ReadChannel channel = Lorentzian(2);
    const Equaliser eq = DesignEqualiser(channel, NoiseSigma);
    constexpr int Periods = 4;
    std::vector<std::uint8_t> precoded(Periods * FrameBits + LorentzianReach);
    for (std::size_t k = 0; k < precoded.size(); ++k) precoded[k] = PrecodedBits[k % FrameBits];
    std::vector<float> noise(Periods * FrameBits), samples(Periods * FrameBits);
    // Noise sample i joins the readback of bit i + Lead.
    for (int i = 0; i < Periods * FrameBits; ++i) noise[i] = NoiseSamples[frameSample(i + eq.Lead)];
    LorentzianChannel stages(channel, eq, 0.0);
    stages.StartBlock(PointKey(1, 20.0), 0, precoded);
    stages.Samples(precoded, 0, noise, samples);
    Clip(samples);

    for (int k = 2 * FrameBits; k < 3 * FrameBits; ++k) {
        EXPECT_NEAR(samples[k], Waveform[frameSample(k)], 1e-3) << "bit " << k % FrameBits;
    }
}

}  // namespace
