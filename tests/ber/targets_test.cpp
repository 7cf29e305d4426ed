// The targets beyond PR4: their trellises, their ideal channels, the generic
// Viterbi detector and the error-event search, against what is known of
// each target and against the engine's counts.
#include "ber/sources/bit_channel.h"
#include "ber/blocks/block.h"
#include "ber/blocks/bundle.h"
#include "ber/counting/error_counter.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/engine/engine.h"
#include "ber/run/point.h"
#include "ber/sources/target_channel.h"
#include "ber/theory/theory.h"
#include "ber/theory/error_events.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

Target Named(const std::string& name) { return *ParseTarget(name); }

// A six-tap target of 32 states, as a design might give it.
Target SixTaps() {
    Target t = DesignedTarget(6);
    t.Taps = {1, 0.8125, -0.3125, -0.4375, -0.125, 0.0625};
    return t;
}

TEST(Targets, NamesReadBack) {
    for (const char* name : {"pr4", "epr4", "e2pr4", "gpr:3", "gpr:6"}) {
        const std::optional<Target> t = ParseTarget(name);
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(TargetName(*t), name);
    }
    for (const char* bad : {"", "PR4", "epr", "gpr:2", "gpr:7", "gpr:", "gpr:5x", "e2pr4 "}) {
        EXPECT_FALSE(ParseTarget(bad)) << bad;
    }
    EXPECT_EQ(TargetPolynomial(Named("epr4")), "1 + D - D^2 - D^3");
    EXPECT_EQ(TargetPolynomial(Named("e2pr4")), "1 + 2 D - 2 D^3 - D^4");
}

// PR4's ideal channel through the generic levels is the PR4 channel's own,
// sample for sample, precoder included.
TEST(Targets, Pr4LevelsAreThoseOfTheBitChannel) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> data(300), written(300);
    for (auto& b : data) b = random() & 1u;
    PrecodeFor(Pr4Target(), data, written);
    std::vector<float> generic(290), own(290);
    TargetLevels(Pr4Target(), written, 5, generic);
    Pr4Levels(written, 5, own);
    EXPECT_EQ(generic, own);
    for (std::size_t k = 2; k < data.size(); ++k) ASSERT_EQ(written[k], data[k] ^ written[k - 2]) << k;
}

TEST(Targets, TrellisLevelsAreTheTapsOnEveryBranch) {
    const Trellis t = MakeTrellis(Named("epr4"));
    ASSERT_EQ(t.States, 8);
    // Into state 0b011 (c[k] = 1, c[k - 1] = 1, c[k - 2] = 0) from the state
    // whose c[k - 3] was 1: 50 (1 + 1 - (-1) - 1) = 100.
    EXPECT_EQ(t.Level[2 * 0b011 + 1], 100.0f);
    // All ones and all zeros: the (1 - D) factor gives level 0.
    EXPECT_EQ(t.Level[2 * 0b111 + 1], 0.0f);
    EXPECT_EQ(t.Level[0], 0.0f);
    // EPR4's levels are 0, +-100 and +-200.
    for (float level : t.Level) EXPECT_EQ(std::fmod(std::fabs(level), 100.0f), 0.0f);
}

struct TargetCase {
    std::string name;
    Target target;
};

// The Viterbi detector's errors in at least 1e7 bits of the plan's channel,
// in bundles of blocks as the engine runs them (the lanes decide as the
// one-block path does: tests/ber/blocks/bundle_test.cpp).
std::uint64_t ViterbiErrorsIn1e7Bits(const PointPlan& plan) {
    BundleSimulator bundle(plan);
    const auto lanes = static_cast<std::size_t>(bundle.Lanes());
    std::vector<std::uint64_t> blocks(lanes);
    const std::vector<int> counted(lanes, BlockBits);
    std::vector<BlockTally> tallies(lanes);
    BlockTally total;
    for (std::uint64_t next = 0; total.Bits < 10'000'000;) {
        for (std::uint64_t& b : blocks) b = next++;
        bundle.Run(blocks, counted, tallies);
        for (const BlockTally& t : tallies) total += t;
    }
    return total.Detectors[2].Errors;
}

class EveryTarget : public testing::TestWithParam<TargetCase> {};

// 1e7 noiseless bits through each target's ideal channel and its detector.
TEST_P(EveryTarget, NoiselessChannelMakesNoError) {
    PointPlan plan;
    plan.Sigma = 0;
    plan.Detectors = {false, false, true};
    plan.PrTarget = GetParam().target;
    plan.ViterbiDelay = DefaultViterbiDelay(plan.PrTarget);
    EXPECT_EQ(ViterbiErrorsIn1e7Bits(plan), 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, EveryTarget,
                         testing::Values(TargetCase{"pr4", Pr4Target()}, TargetCase{"epr4", Epr4Target()},
                                         TargetCase{"e2pr4", E2pr4Target()}, TargetCase{"six_taps", SixTaps()}),
                         [](const auto& info) { return info.param.name; });

// The minimum distances of the literature (d^2min = 2, 4 and 6 in tap units,
// 100 display units a tap unit of the difference), and the dominant event
// of each: a single flipped bit for PR4 and EPR4, +-+ for E2PR4.
TEST(ErrorEvents, MinimumDistancesAndDominantEvents) {
    struct Case {
        const char* name;
        double distance;
        const char* dominant;
    };
    for (const Case& c : {Case{"pr4", 100 * std::sqrt(2.0), "+"}, Case{"epr4", 200, "+"},
                          Case{"e2pr4", 100 * std::sqrt(6.0), "+-+"}}) {
        const EventSearch search = SearchErrorEvents(Named(c.name));
        EXPECT_NEAR(search.MinDistance, c.distance, 1e-9) << c.name;
        ASSERT_FALSE(search.Events.empty());
        EXPECT_EQ(search.Events[0].Text(), c.dominant) << c.name;
    }
}

// PR4's union bound is the closed form 4 Q(70.7 / sigma) of ber/theory.h:
// the search finds the same events with the same weights.
TEST(ErrorEvents, Pr4UnionBoundIsTheClosedForm) {
    const EventSearch search = SearchErrorEvents(Pr4Target());
    for (double snr : {16.0, 20.0, 24.0}) {
        const double sigma = SigmaForSnr(snr);
        EXPECT_NEAR(UnionBoundBer(search, sigma) / (4 * GaussianQ(100 * std::sqrt(2.0) / 2 / sigma)), 1, 1e-3)
            << snr;
    }
}

TEST(ErrorEvents, DefaultDelaysLeaveTheUnmergedPathsATenth) {
    for (const char* name : {"epr4", "e2pr4"}) {
        const Target t = Named(name);
        EXPECT_LE(ChooseDecisionDelay(t, TargetViterbiDetector::MaxDelay), DefaultViterbiDelay(t)) << name;
    }
}

// The counted rate of each fixed target against its union bound, at two
// noise levels where the bound gives 2e-4 and 5e-5, 300 errors each or
// more (the counts came to 0.89 to 0.99 times the bound). The lower point
// costs the most bits: at 5e-5 rather than 2e-5 the test takes half the
// time, which the sanitizer build, several times slower, needs.
TEST(ErrorEvents, CountedRatesFollowTheUnionBound) {
    for (const char* name : {"epr4", "e2pr4"}) {
        const Target t = Named(name);
        const EventSearch search = SearchErrorEvents(t);
        EngineSettings settings;
        settings.PrTarget = t;
        settings.Detectors = {false, false, true};
        settings.ViterbiDelay = DefaultViterbiDelay(t);
        settings.TargetErrors = 600;
        settings.MaxBits = 100'000'000;
        Engine engine(settings);
        for (double bound : {2e-4, 5e-5}) {
            double low = 1e-2, high = 1e3;
            for (int i = 0; i < 80; ++i) {
                const double mid = std::sqrt(low * high);
                (UnionBoundBer(search, mid) < bound ? low : high) = mid;
            }
            const double snr = 20 * std::log10(100 / low);
            const PointResult r = RunPoint(engine, snr);
            const std::uint64_t errors = r.Tallies[2].Errors;
            ASSERT_GE(errors, 300u) << name << " at " << snr << " dB";
            const double ber = static_cast<double>(errors) / static_cast<double>(r.Bits);
            EXPECT_NEAR(ber / UnionBoundBer(search, r.Sigma), 1, 0.25) << name << " at " << snr << " dB";
        }
    }
}

// PR4's events at its minimum distance are the runs of same-signed flips
// two bits apart, +0+0...+ (n flips, 2 x 2^-n of them a bit), each costing
// the data bits where it starts and ends: the patterns 10^(2n-1)1, each half
// as likely as the one before.
TEST(ErrorEvents, Pr4ExpectedPatternsAreTheRunsOfFlips) {
    const double sigma = SigmaForSnr(20);
    const double q = GaussianQ(100 * std::sqrt(2.0) / 2 / sigma);
    const std::vector<ExpectedPattern> expected = ExpectedPatterns(SearchErrorEvents(Pr4Target()), sigma);
    ASSERT_GE(expected.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        const ExpectedPattern& p = expected[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(p.Pattern, "1" + std::string(static_cast<std::size_t>(2 * n - 1), '0') + "1") << n;
        EXPECT_NEAR(p.Distance, 100 * std::sqrt(2.0), 1e-9) << n;
        EXPECT_NEAR(p.PerBit / (std::ldexp(2.0, -n) * q), 1, 1e-3) << n;
    }
}

// What the events plot predicts for another target is what its detector's
// error counter sees: at 11 dB (about 1e-3), over 7e6 bits, EPR4's
// likeliest pattern comes within 25 % as often as the search expects (the
// union bound's own excess at that rate is some 15 %), and the next one as
// often beside it as predicted, within 20 % (more than 500 events each).
TEST(ErrorEvents, CountedPatternsFollowTheSearchsPrediction) {
    const Target t = Epr4Target();
    EngineSettings settings;
    settings.PrTarget = t;
    settings.Detectors = {false, false, true};
    settings.ViterbiDelay = DefaultViterbiDelay(t);
    settings.TargetErrors = 1'000'000'000;  // ended by its bits
    settings.MaxBits = 7'000'000;
    Engine engine(settings);
    const PointResult r = RunPoint(engine, 11);
    ASSERT_EQ(r.Bits, 7'000'000u);
    const std::vector<ExpectedPattern> expected = ExpectedPatterns(SearchErrorEvents(t), r.Sigma);
    ASSERT_GE(expected.size(), 2u);
    std::array<double, 2> counted{};
    for (std::size_t i = 0; i < 2; ++i) {
        for (const auto& [key, count] : r.Detail.Events[2].Patterns.Entries()) {
            if (PatternText(key) == expected[i].Pattern) counted[i] = static_cast<double>(count);
        }
        ASSERT_GE(counted[i], 500) << expected[i].Pattern;
    }
    EXPECT_NEAR(counted[0] / static_cast<double>(r.Bits) / expected[0].PerBit, 1, 0.25) << expected[0].Pattern;
    EXPECT_NEAR((counted[1] / counted[0]) / (expected[1].PerBit / expected[0].PerBit), 1, 0.2)
        << expected[1].Pattern;
}

TEST(Targets, EngineRefusesWhatOnlyPr4Has) {
    struct Case {
        std::array<bool, DetectorKinds> detectors;
        std::string target;
        bool lorentzian;
        const char* message;
    };
    for (const Case& c : {Case{{true, false, true}, "epr4", false, "decide PR4's levels only"},
                          Case{{false, true, false}, "e2pr4", false, "decide PR4's levels only"},
                          Case{{false, false, true}, "gpr:5", false, "needs a channel"}}) {
        EngineSettings s;
        s.Detectors = c.detectors;
        s.PrTarget = Named(c.target);
        s.Channel.Model = c.lorentzian ? ChannelModel::Lorentzian : ChannelModel::Ideal;
        EXPECT_NE(CheckSettings(s).find(c.message), std::string::npos) << CheckSettings(s);
    }
    EngineSettings epr4;
    epr4.Detectors = {false, false, true};
    epr4.PrTarget = Epr4Target();
    EXPECT_EQ(CheckSettings(epr4), "");
    epr4.ViterbiDelay = 64;
    EXPECT_NE(CheckSettings(epr4), "");
}

}  // namespace

namespace {

ReadChannel LorentzianAt(double density) {
    ReadChannel c;
    c.Model = ChannelModel::Lorentzian;
    c.Density = density;
    return c;
}

// The designed target is the best monic target of its length: no fixed one
// of as many taps leaves the equaliser a smaller error.
TEST(DesignedTargets, LeaveNoMoreErrorThanTheFixedTargetsOfTheirLength) {
    for (double density : {2.0, 3.0}) {
        const ReadChannel c = LorentzianAt(density);
        const double sigma = SigmaForSnr(26);
        const Equaliser epr4 = DesignEqualiser(c, sigma, Epr4Target());
        const Equaliser gpr4 = DesignEqualiser(c, sigma, DesignedTarget(4));
        const Equaliser e2pr4 = DesignEqualiser(c, sigma, E2pr4Target());
        const Equaliser gpr5 = DesignEqualiser(c, sigma, DesignedTarget(5));
        EXPECT_EQ(gpr4.TargetTaps[0], 1);
        EXPECT_EQ(gpr4.TargetTaps.size(), 4u);
        EXPECT_LE(gpr4.MeanSquaredError, epr4.MeanSquaredError * (1 + 1e-9)) << density;
        EXPECT_LE(gpr5.MeanSquaredError, e2pr4.MeanSquaredError * (1 + 1e-9)) << density;
        // The error is the equalised noise and the residual interference.
        EXPECT_NEAR(epr4.MeanSquaredError,
                    sigma * sigma * epr4.NoiseEnhancement + epr4.ResidualIsiRms * epr4.ResidualIsiRms,
                    0.02 * epr4.MeanSquaredError)
            << density;
    }
}

class EveryLorentzianTarget : public testing::TestWithParam<TargetCase> {};

// 1e7 noiseless bits of the Lorentzian channel at density 2, each target's
// equaliser designed for 30 dB.
TEST_P(EveryLorentzianTarget, NoiselessChannelMakesNoError) {
    PointPlan plan;
    plan.Sigma = 0;
    plan.Detectors = {false, false, true};
    plan.Channel = LorentzianAt(2);
    plan.PrTarget = GetParam().target;
    plan.EqualiserDesign = DesignEqualiser(plan.Channel, SigmaForSnr(30), plan.PrTarget);
    plan.PrTarget.Taps = plan.EqualiserDesign.TargetTaps;
    plan.ViterbiDelay = DefaultViterbiDelay(plan.PrTarget);
    EXPECT_EQ(ViterbiErrorsIn1e7Bits(plan), 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, EveryLorentzianTarget,
                         testing::Values(TargetCase{"pr4", Pr4Target()}, TargetCase{"epr4", Epr4Target()},
                                         TargetCase{"e2pr4", E2pr4Target()}, TargetCase{"gpr5", DesignedTarget(5)}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
