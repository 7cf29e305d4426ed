// Why the detectors err: the margins on a hand-made stream, facts from
// theory about the events and margins of whole points, every set of vector
// lanes against the others, and the prediction from the margins against
// its own model and against the counted rate.
#include "ber/blocks/block.h"
#include "ber/counting/margin_prediction.h"
#include "ber/counting/margins.h"
#include "ber/run/point.h"
#include "ber/theory/theory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// A noiseless PR4 stream of random data bits: the data, the precoded bits
// and the samples.
struct Stream {
    explicit Stream(int n, unsigned seed) : data(n), precoded(n), samples(n) {
        std::mt19937 random(seed);
        for (int k = 0; k < n; ++k) {
            const int before = k >= 2 ? precoded[k - 2] : 0;
            data[k] = random() & 1;
            precoded[k] = data[k] ^ before;
            samples[k] = 100.0f * static_cast<float>(precoded[k] - before);
        }
    }
    std::vector<std::uint8_t> data, precoded;
    std::vector<float> samples;
};

// The sent path loses to a minimum-distance path, the precoded bit k
// flipped, by noise that puts both of the samples it changes 60 of the 100
// toward it. The wrong path then lies 2 * 40^2 from the samples, the sent
// one 2 * 60^2: the comparison where the two meet again, at k + 2, is lost
// by (3200 - 7200) / d^2min = -0.2, and every other comparison along the
// sent path is won.
TEST(ViterbiMargins, AreTheMetricByWhichTheSentPathLost) {
    Stream stream(400, 3);
    constexpr int k = 200;
    const float toward = stream.precoded[k] ? -60.0f : 60.0f;  // toward the flipped bit's levels
    stream.samples[k] += toward;
    stream.samples[k + 2] -= toward;

    ViterbiDetector viterbi;
    std::vector<std::uint8_t> decided(stream.samples.size());
    std::vector<std::int32_t> comparisons(stream.samples.size());
    viterbi.Decide(stream.samples, decided.data(), comparisons.data());
    std::vector<int> wrong, negative;
    for (int i = 32; i + viterbi.Latency() < 400; ++i) {
        if (decided[i + viterbi.Latency()] != stream.data[i]) wrong.push_back(i);
        const std::int32_t margin = ViterbiMargin(comparisons[i], stream.precoded[i], stream.data[i]);
        if (margin < 0) {
            negative.push_back(i);
            EXPECT_EQ(margin, -ViterbiDetector::MinDistanceMetric / 5) << "at " << i;
        }
    }
    EXPECT_EQ(wrong, (std::vector<int>{k, k + 2}));
    EXPECT_EQ(negative, (std::vector<int>{k + 2}));
}

TEST(ThresholdMargins, AreTheDistanceFromTheNearerBoundaryInFiftiethsBelowZeroWhereWrong) {
    struct Case {
        float sample;
        std::uint8_t sent;
        double margin;  // in units of 50
    };
    for (const Case c : {Case{100, 1, 1}, Case{-100, 1, 1}, Case{0, 0, 1}, Case{75, 1, 0.5}, Case{-25, 0, 0.5},
                         Case{50, 1, 0}, Case{40, 1, -0.2}, Case{-60, 0, -0.2}}) {
        const std::int32_t steps = ThresholdMargin(c.sample, c.sent);
        EXPECT_NEAR(ThresholdMarginScale.Units(steps), c.margin, 2.0 / ThresholdMarginScale.StepsPerUnit())
            << c.sample << " sent " << int(c.sent);
        // Below 0 exactly where the fixed threshold decides wrong.
        EXPECT_EQ(steps < 0, (std::fabs(c.sample) >= 50) != (c.sent != 0)) << c.sample;
    }
    // A sent 0 at the boundary itself decides 1: the margin is below 0 by a step.
    EXPECT_EQ(ThresholdMargin(50, 0), -1);
}

// ---------------------------------------------------------------------------
// Facts from theory about whole points

PointResult RunOnly(DetectorKind kind, double snrDb, std::uint64_t bits) {
    EngineSettings s;
    s.Detectors = {false, false, false};
    s.Detectors[static_cast<int>(kind)] = true;
    s.Threads = 2;
    s.MaxBits = bits;
    s.TargetErrors = ~0ull;
    Engine engine(s);
    return RunPoint(engine, snrDb);
}

struct Fact {
    const char* name;
    DetectorKind kind;
    double snrDb;
    std::function<void(const PointResult&, int)> check;  // the detector's index
};

class TheoryFacts : public testing::TestWithParam<Fact> {};

TEST_P(TheoryFacts, HoldOnAFewMillionBits) {
    const Fact& f = GetParam();
    const PointResult r = RunOnly(f.kind, f.snrDb, 4'000'000);
    f.check(r, static_cast<int>(f.kind));
}

// Two errors an even distance apart: a precoded 1 - D^2 channel's
// minimum-distance events, each a span of odd length.
double ShareOfEvenPairs(const EventSpectrum& events) {
    std::uint64_t pairs = 0;
    for (const auto& [key, count] : events.Patterns.Entries()) {
        if (PatternErrors(key) == 2 && PatternSpan(key) % 2 == 1) pairs += count;
    }
    return static_cast<double>(pairs) / static_cast<double>(events.Events());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Points, TheoryFacts, testing::Values(
    // The threshold has no memory: its errors are independent, and at 18 dB
    // (one in 19,000) hardly two fall within an event's 16 bits.
    Fact{"ThresholdErrsInSingleBits", DetectorKind::Threshold, 18, [](const PointResult& r, int d) {
        const EventSpectrum& e = r.Detail.Events[d];
        ASSERT_GT(e.Events(), 100u);
        EXPECT_GE(static_cast<double>(e.ByErrors[0]), 0.95 * static_cast<double>(e.Events()));
    }},
    // 15 dB rather than 18, where a few million bits hold no Viterbi error.
    Fact{"ViterbiErrsInPairsAnEvenDistanceApart", DetectorKind::Viterbi, 15, [](const PointResult& r, int d) {
        ASSERT_GT(r.Detail.Events[d].Events(), 50u);
        EXPECT_GE(ShareOfEvenPairs(r.Detail.Events[d]), 0.9);
    }},
    Fact{"ThresholdMarginsBelowZeroAreItsErrors", DetectorKind::Threshold, 16, [](const PointResult& r, int d) {
        EXPECT_EQ(r.Detail.Margins[d].BelowZero, r.Tallies[d].Errors);
        EXPECT_EQ(r.Detail.Margins[d].Bits, r.Bits);
    }},
    // Each event's wrong path meets the sent states once, and wins there.
    Fact{"EachViterbiEventLosesOneComparison", DetectorKind::Viterbi, 15, [](const PointResult& r, int d) {
        const auto events = static_cast<double>(r.Tallies[d].Events);
        ASSERT_GT(events, 50);
        EXPECT_NEAR(static_cast<double>(r.Detail.Margins[d].BelowZero), events, 0.05 * events);
    }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TheoryFacts, NoMarginOfANoiselessRunIsBelowOne) {
    PointPlan plan;  // no noise
    BlockSimulator simulator(plan);
    ErrorDetail detail;
    for (std::uint64_t block = 0; block < 4; ++block) simulator.Run(block, BlockBits, &detail);
    for (DetectorKind kind : {DetectorKind::Threshold, DetectorKind::Viterbi}) {
        const MarginTally& m = detail.Margins[static_cast<int>(kind)];
        EXPECT_EQ(m.Bits, 4u * BlockBits);
        ASSERT_FALSE(m.Smallest().empty());
        EXPECT_GE(m.Scale.Units(m.Smallest().front().Steps), 1.0) << DetectorName(kind);
    }
}

// ---------------------------------------------------------------------------
// Every set of lanes takes the same margins, with a block cut off at a bit
// that leaves a part of a word.

TEST(Margins, AreTheSameOnEverySetOfLanes) {
    PointPlan plan;
    plan.Key = PointKey(5, 15);
    plan.Sigma = static_cast<float>(SigmaForSnr(15));
    std::vector<ErrorDetail> details;
    for (Simd simd : SupportedSimd()) {
        BlockSimulator simulator(plan, simd);
        details.emplace_back(plan.Sigma);
        for (std::uint64_t block = 0; block < 3; ++block) simulator.Run(block, BlockBits - 37, &details.back());
    }
    ASSERT_GT(details[0].Margins[static_cast<int>(DetectorKind::Viterbi)].BelowZero, 0u);
    for (std::size_t i = 1; i < details.size(); ++i) {
        EXPECT_TRUE(details[i] == details[0]) << SimdName(SupportedSimd()[i]);
    }
}

// ---------------------------------------------------------------------------
// The prediction

// A tally whose tail holds exactly the counts of A Q((1 - m) / s) over
// 10^12 bits: the fit must find s, and the rate below 0, A Q(1 / s).
TEST(MarginPrediction, RecoversTheGaussianTailItModels) {
    constexpr double A = 2, S = 0.178, Bits = 1e12;
    MarginTally tally;
    tally.Scale = ViterbiMarginScale(SigmaForSnr(18));
    tally.Bits = static_cast<std::uint64_t>(Bits);
    for (int b = tally.Scale.Bin(0); b < tally.Scale.Bin(tally.Scale.TailSteps); ++b) {
        const double expected = A * Bits * (GaussianQ((1 - MarginBinEdge(b + 1)) / S) - GaussianQ((1 - MarginBinEdge(b)) / S));
        tally.Tail[static_cast<std::size_t>(b)] = static_cast<std::uint64_t>(std::llround(expected));
    }
    const auto p = PredictFromMargins(tally, {}, {});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->Spread, S, 1e-4);
    const double belowZero = A * GaussianQ(1 / S);
    EXPECT_NEAR(p->BelowZero, belowZero, 0.01 * belowZero);
    EXPECT_EQ(p->ErrorsPerEvent, 2);  // no event counted
    EXPECT_DOUBLE_EQ(p->Ber, 2 * p->BelowZero);
    EXPECT_LT(p->Low, 2 * belowZero);
    EXPECT_GT(p->High, 2 * belowZero);
    EXPECT_NEAR(p->FitLevel, 0.46, 1e-9);
}

TEST(MarginPrediction, NeedsMarginsInItsRange) {
    MarginTally tally;
    tally.Scale = ViterbiMarginScale(SigmaForSnr(18));
    tally.Bits = 1000;
    EXPECT_FALSE(PredictFromMargins(tally, {}, {}));
}

class PredictionAgainstCount : public testing::TestWithParam<double> {};

// At the default 100 errors the counted rate scatters by about a seventh (50
// events), so a factor of 1.5 leaves room for three times that.
TEST_P(PredictionAgainstCount, LiesWithinAFactorOfOneAndAHalf) {
    EngineSettings s;
    s.Detectors = {false, false, true};
    s.Threads = 2;
    Engine engine(s);
    const PointResult r = RunPoint(engine, GetParam());
    ASSERT_EQ(r.Reason, StopReason::Errors);
    const double counted = static_cast<double>(r.Tallies[2].Errors) / static_cast<double>(r.Bits);
    const auto p = PredictViterbiBer(r);
    ASSERT_TRUE(p);
    EXPECT_GT(p->Ber, counted / 1.5);
    EXPECT_LT(p->Ber, counted * 1.5);
    EXPECT_TRUE(p->CountedErrorsPerEvent);
    EXPECT_NEAR(p->Spread, r.Sigma / (100 * std::sqrt(2.0) / 2), 0.05 * p->Spread);
}

INSTANTIATE_TEST_SUITE_P(Viterbi, PredictionAgainstCount, testing::Values(16.0, 17.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "dB"; });

}  // namespace
