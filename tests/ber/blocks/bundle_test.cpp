// Blocks side by side in vector lanes against the one-block reference: on
// every set of lanes the processor has, every decision of every detector,
// and every count, event and margin, bit for bit.
#include "ber/blocks/bundle.h"
#include "ber/blocks/training.h"
#include "ber/detectors/lane_kernels.h"
#include "ber/noise/gaussian.h"
#include "ber/run/point.h"
#include "ber/theory/theory.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

struct ChannelCase {
    const char* name;
    double snrDb;
    void (*set)(PointPlan&);
};

PointPlan Plan(const ChannelCase& c) {
    PointPlan plan;
    plan.Key = PointKey(7, c.snrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(c.snrDb));
    c.set(plan);
    if (plan.Channel.Lorentzian()) {
        plan.EqualiserDesign = DesignEqualiser(plan.Channel, plan.Sigma, plan.PrTarget);
        if (plan.PrTarget.Designed()) plan.PrTarget.Taps = plan.EqualiserDesign.TargetTaps;
    }
    TrainPredictors(plan, 2);
    return plan;
}

using BundleCase = std::tuple<ChannelCase, Simd>;

class Lanes : public testing::TestWithParam<BundleCase> {};

// A bundle one block short of full, so that a lane idles; blocks far apart,
// one with both halves of its number set; the last block cut off within a
// word. The reference runs the same blocks one after another.
TEST_P(Lanes, DecideEveryBitAsTheOneBlockPath) {
    const auto& [channel, simd] = GetParam();
    if (!SimdSupported(simd)) GTEST_SKIP() << SimdName(simd) << " not on this processor";
    const PointPlan plan = Plan(channel);
    // The noise-predictive detectors' kernels are held to the reference on
    // every set of lanes in tests/ber/detectors/npml_lanes_test.cpp; here
    // their bundles on the narrowest lanes and the widest, the engine's.
    const bool predictive = plan.Detectors[static_cast<int>(DetectorKind::Npml)];
    if (predictive && simd != Simd::Sse2 && simd != Simd::Avx512) GTEST_SKIP() << "bundles held on SSE2 and AVX-512";
    BundleSimulator bundle(plan, simd);
    BlockSimulator reference(plan, simd);
    const int n = bundle.Lanes() - 1;
    std::vector<std::uint64_t> blocks;
    std::vector<int> counted(n, BlockBits);
    for (int b = 0; b < n; ++b) blocks.push_back(b == 1 ? 0x500000003ull : 11 + 3 * b);
    counted.back() = BlockBits - 1000 - 37;

    std::vector<BlockTally> tallies(n);
    ErrorDetail detail(plan.Sigma), expectedDetail(plan.Sigma);
    bundle.Run(blocks, counted, tallies, &detail);
    BlockTally all;
    for (int b = 0; b < n; ++b) {
        const BlockTally expected = reference.Run(blocks[b], counted[b], &expectedDetail);
        all += expected;
        EXPECT_EQ(tallies[b].Bits, expected.Bits) << "block " << b;
        for (DetectorKind kind : AllDetectors) {
            const int d = static_cast<int>(kind);
            EXPECT_EQ(tallies[b].Detectors[d].Errors, expected.Detectors[d].Errors) << DetectorName(kind) << " " << b;
            EXPECT_EQ(tallies[b].Detectors[d].Events, expected.Detectors[d].Events) << DetectorName(kind) << " " << b;
            const std::span<const std::uint8_t> want = reference.Decisions(kind);
            const std::vector<std::uint8_t> got = bundle.Decisions(kind, b);
            ASSERT_EQ(got.size(), want.size());
            const auto wrong = std::mismatch(got.begin(), got.end(), want.begin());
            EXPECT_TRUE(wrong.first == got.end())
                << DetectorName(kind) << ", block " << b << ": first differs at position " << wrong.first - got.begin();
        }
    }
    EXPECT_TRUE(detail == expectedDetail);
    // The case must reach what it is for: errors, and margins below zero
    // (the Viterbi detector's are PR4's alone).
    for (int d = 0; d < DetectorKinds; ++d) {
        if (plan.Detectors[d]) {
            EXPECT_GT(all.Detectors[d].Errors, 0u) << d;
        }
    }
    if (plan.PrTarget.IsPr4() && plan.Detectors[static_cast<int>(DetectorKind::Viterbi)]) {
        EXPECT_GT(expectedDetail.Margins[static_cast<int>(DetectorKind::Viterbi)].BelowZero, 0u);
    }
}

// clang-format off
const ChannelCase Channels[] = {
    {"Clean16dB", 16, [](PointPlan&) {}},
    // Clipped all the time, and an odd Viterbi delay, which decides from the other trellis.
    {"Clipped8dBOddDelay", 8, [](PointPlan& p) { p.ViterbiDelay = 33; }},
    // Survivors longer than 32 bits.
    {"LongestDelay", 12, [](PointPlan& p) { p.ViterbiDelay = ViterbiDetector::MaxDelay; }},
    {"NoDelay", 14, [](PointPlan& p) { p.ViterbiDelay = 0; }},
    {"DcOffset", 16, [](PointPlan& p) { p.Faults.DcOffset = 30; }},
    {"Wander", 15, [](PointPlan& p) { p.Faults.WanderAmplitude = 30; p.Faults.WanderPeriod = 5000; }},
    {"Asperities", 15, [](PointPlan& p) {
        p.Faults.AsperityAmplitude = 100; p.Faults.AsperityTau = 20; p.Faults.AsperitySpacing = 20000; }},
    {"SamplingPhase", 18, [](PointPlan& p) { p.Faults.SamplingPhase = 0.2; }},
    {"Lorentzian", 21, [](PointPlan& p) {
        p.Channel = {.Model = ChannelModel::Lorentzian, .Density = 2, .EqualiserTaps = 11, .Jitter = 0.05}; }},
    // The noise-predictive detectors on the Lorentzian channel with jitter,
    // where both predict (on the ideal channel in
    // Engine.CountsTheNoisePredictiveDetectors...; orders and targets in
    // tests/ber/detectors/npml_lanes_test.cpp).
    {"LorentzianNpml", 20, [](PointPlan& p) {
        p.Channel = {.Model = ChannelModel::Lorentzian, .Density = 2.5, .EqualiserTaps = 11, .Jitter = 0.05};
        p.Detectors = {false, false, false, true, true}; }},
    // Other targets' trellises (32 states in tests/ber/detectors/target_lanes_test.cpp):
    // 8 states with survivors of two words (the default delay), 16 deciding
    // at once, designed taps of 4 states at an odd delay and of 16 behind
    // the equaliser.
    {"Epr4", 11, [](PointPlan& p) { p.PrTarget = Epr4Target(); p.ViterbiDelay = DefaultViterbiDelay(p.PrTarget); }},
    {"E2pr4NoDelay", 12, [](PointPlan& p) { p.PrTarget = E2pr4Target(); p.ViterbiDelay = 0; }},
    {"ThreeTapsOddDelay", 10, [](PointPlan& p) {
        p.PrTarget = DesignedTarget(3); p.PrTarget.Taps = {1, 0.6875, -0.25}; p.ViterbiDelay = 37; }},
    {"LorentzianGpr5", 17, [](PointPlan& p) {
        p.Channel = {.Model = ChannelModel::Lorentzian, .Density = 3, .EqualiserTaps = 11};
        p.PrTarget = DesignedTarget(5); p.ViterbiDelay = DefaultViterbiDelay(p.PrTarget); }},
};
// clang-format on

// The engine's counts of `blocks` blocks at `snrDb`, in bundles of up to 21
// blocks on two threads with the last block cut short, against the one-block
// path block by block, events and margins included; each detector makes
// more than `fewestErrors` errors.
void ExpectBundlesCountAsTheOneBlockPath(EngineSettings settings, double snrDb, std::uint64_t blocks,
                                         std::uint64_t fewestErrors) {
    settings.Threads = 2;
    settings.MaxBatchBlocks = 21;
    settings.MaxBits = (blocks - 1) * BlockBits + 1000;
    settings.TargetErrors = ~0ull;
    Engine engine(settings);
    const PointResult result = RunPoint(engine, snrDb);

    PointPlan plan;
    plan.Key = PointKey(settings.Seed, snrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(snrDb));
    plan.Detectors = settings.Detectors;
    plan.PrTarget = settings.PrTarget;
    plan.ViterbiDelay = settings.ViterbiDelay;
    TrainPredictors(plan, settings.PredictorOrder);
    BlockSimulator reference(plan);
    ErrorDetail detail(SigmaForSnr(snrDb));
    BlockTally expected;
    for (std::uint64_t block = 0; block < blocks; ++block) {
        expected += reference.Run(block, block + 1 < blocks ? BlockBits : 1000, &detail);
    }
    EXPECT_EQ(result.Bits, settings.MaxBits);
    EXPECT_EQ(result.Bits, expected.Bits);
    for (int d = 0; d < DetectorKinds; ++d) {
        if (!settings.Detectors[d]) continue;
        EXPECT_EQ(result.Tallies[d].Errors, expected.Detectors[d].Errors) << d;
        EXPECT_EQ(result.Tallies[d].Events, expected.Detectors[d].Events) << d;
        EXPECT_GT(expected.Detectors[d].Errors, fewestErrors) << d;
    }
    EXPECT_TRUE(result.Detail == detail);
}

// Batches of 1, 2, 4, 8, 16 and 21 blocks, the last two of several bundles
// on every set of lanes, and shares that are no multiple of any of them.
TEST(Engine, CountsInBundlesWhatTheOneBlockPathCounts) {
    ExpectBundlesCountAsTheOneBlockPath(EngineSettings{}, 12, 52, 0);
}

// Another target's counts too: EPR4's Viterbi detector alone.
TEST(Engine, CountsATargetInBundlesAsTheOneBlockPath) {
    EngineSettings settings;
    settings.PrTarget = Epr4Target();
    settings.Detectors = {false, false, true};
    settings.ViterbiDelay = DefaultViterbiDelay(settings.PrTarget);
    ExpectBundlesCountAsTheOneBlockPath(settings, 11, 23, 100);
}

// The noise-predictive detectors: the same counts on two threads, in batches
// that split the bundles, here on EPR4's ideal channel (made in the lanes)
// at an odd delay.
TEST(Engine, CountsTheNoisePredictiveDetectorsInBundlesAsTheOneBlockPath) {
    EngineSettings settings;
    settings.PrTarget = Epr4Target();
    settings.Detectors = {false, false, false, true, true};
    settings.ViterbiDelay = 41;
    settings.PredictorOrder = 3;
    ExpectBundlesCountAsTheOneBlockPath(settings, 11, 4, 100);
}

std::string Name(const testing::TestParamInfo<BundleCase>& info) {
    std::string simd = SimdName(std::get<1>(info.param));
    std::erase(simd, '-');
    return std::string(std::get<0>(info.param).name) + "_" + simd;
}

INSTANTIATE_TEST_SUITE_P(Bundle, Lanes,
                         testing::Combine(testing::ValuesIn(Channels),
                                          testing::Values(Simd::Portable, Simd::Sse2, Simd::Avx2, Simd::Avx512)),
                         Name);

}  // namespace
