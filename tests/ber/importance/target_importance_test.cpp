// Importance sampling for the Viterbi detector of any target: against the
// union bound of the target's error events far below what Monte Carlo
// reaches, and against Monte Carlo where both count, on the targets' ideal
// channels and behind the Lorentzian channel's equaliser. Each estimate runs
// a few blocks only and is judged by its own interval, so the cases stay
// cheap under the sanitizers too.
#include "ber/importance/importance.h"
#include "ber/run/point.h"
#include "ber/theory/error_events.h"
#include "ber/theory/theory.h"
#include "channel/front_end.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The blocks each estimate runs: 2,048 trials, each with an event in view.
constexpr std::uint64_t BiasedTargetBlocks = 8;

EngineSettings BiasedTarget(const char* target, double density) {
    EngineSettings s;
    s.PrTarget = *ParseTarget(target);
    s.Detectors = {false, false, true};
    s.ViterbiDelay = DefaultViterbiDelay(s.PrTarget);
    if (density > 0) {
        s.Channel.Model = ChannelModel::Lorentzian;
        s.Channel.Density = density;
    }
    s.Method = SamplingMethod::Importance;
    s.Precision = 0.1;  // not reached in so few blocks: the bit limit ends the run
    s.Threads = 2;
    s.MaxBits = BiasedTargetBlocks * BlockBits;
    return s;
}

WeightedEstimate BiasedTargetEstimate(const EngineSettings& s, double snrDb) {
    Engine engine(s);
    return RunImportanceSampling(engine, DetectorKind::Viterbi, snrDb);
}

// The SNR at which the target's union bound is `ber`, by bisection.
double SnrOfUnionBound(const Target& target, double ber) {
    double low = 0, high = 40;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (low + high);
        (TargetUnionBound(target, SigmaForSnr(mid)) > ber ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

struct BiasedTargetCase {
    const char* name;
    const char* target;
    double density;  // 0: the target's ideal channel
    double snrDb;
    const char* frontEnd = "";  // on the Lorentzian channel: the ideal low-pass unless named
};

// ---------------------------------------------------------------------------
// Far below: the union bound

class TargetUnionBoundAt1e12 : public testing::TestWithParam<BiasedTargetCase> {};

// At the SNR where the union bound gives 1e-12 the bound holds the rate to
// within 30 %: the paths left unmerged by the default delay add less than a
// tenth, the events beyond the search's reach far less. The estimate's own
// interval is +-10 to 20 % after 8 blocks.
TEST_P(TargetUnionBoundAt1e12, HoldsTheRateWithinThirtyPercent) {
    const BiasedTargetCase c = GetParam();
    const EngineSettings s = BiasedTarget(c.target, 0);
    const double snrDb = SnrOfUnionBound(s.PrTarget, 1e-12);
    const WeightedEstimate e = BiasedTargetEstimate(s, snrDb);
    const double bound = TargetUnionBound(s.PrTarget, SigmaForSnr(snrDb));
    EXPECT_NEAR(bound, 1e-12, 1e-14);
    EXPECT_EQ(e.Reason, StopReason::BitLimit);
    EXPECT_NEAR(e.Ber / bound, 1, 0.3) << e.Ber << " against " << bound << " at " << snrDb << " dB";
    ASSERT_TRUE(e.Interval);
    EXPECT_LT(e.Interval->High - e.Interval->Low, 0.4 * e.Ber);
}

INSTANTIATE_TEST_SUITE_P(Target, TargetUnionBoundAt1e12, testing::Values(
    BiasedTargetCase{"Epr4", "epr4", 0, 0},
    BiasedTargetCase{"E2pr4", "e2pr4", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Where both count: plain Monte Carlo

class TargetAgainstMonteCarlo : public testing::TestWithParam<BiasedTargetCase> {};

// Monte Carlo with 1,000 errors (about +-8 % at 95 %, the events of two or
// more errors counted) against the estimate of 8 blocks (+-10 to 20 %):
// within 25 % of each other, about three combined standard errors. Behind
// the equaliser at D = 3 the residual interference moves each event's error
// region about the shifted point; the weights must come out right all the
// same.
TEST_P(TargetAgainstMonteCarlo, AgreesWithinTheirIntervals) {
    const BiasedTargetCase c = GetParam();
    EngineSettings s = BiasedTarget(c.target, c.density);
    if (*c.frontEnd) s.Channel.Filter = *ParseFrontEnd(c.frontEnd);
    const WeightedEstimate e = BiasedTargetEstimate(s, c.snrDb);

    s.Method = SamplingMethod::MonteCarlo;
    s.Precision = 0;
    s.TargetErrors = 1000;
    s.MaxBits = 1'000'000'000;
    Engine counter(s);
    const PointResult counted = RunPoint(counter, c.snrDb);
    const ErrorTally& t = counted.Tallies[static_cast<int>(DetectorKind::Viterbi)];
    ASSERT_GE(t.Errors, 1000u);
    const double plain = double(t.Errors) / double(counted.Bits);
    EXPECT_NEAR(e.Ber / plain, 1, 0.25) << e.Ber << " against " << plain << " counted";
    ASSERT_TRUE(e.Interval);
    EXPECT_LT(e.Interval->High - e.Interval->Low, 0.4 * e.Ber);
}

INSTANTIATE_TEST_SUITE_P(Point, TargetAgainstMonteCarlo, testing::Values(
    BiasedTargetCase{"Epr4At11dB", "epr4", 0, 11},
    BiasedTargetCase{"E2pr4At8dB", "e2pr4", 0, 8},
    BiasedTargetCase{"Epr4AtDensity3At22dB", "epr4", 3, 22},
    BiasedTargetCase{"E2pr4AtDensity3At23dB", "e2pr4", 3, 23},
    // The Butterworth front end colours the noise before the equaliser: the
    // bias is carried back through both.
    BiasedTargetCase{"Epr4AtDensity3BehindAButterworthAt23dB", "epr4", 3, 23, "butterworth:4:0.45"}),
    [](const auto& info) { return std::string(info.param.name); });

// A point of the Lorentzian channel that importance sampling alone measures
// still reports the equaliser it ran with, as a counted one does.
TEST(TargetImportancePoint, BehindTheEqualiserKeepsItsDesign) {
    EngineSettings s = BiasedTarget("gpr:4", 3);
    s.MaxBits = BlockBits;
    Engine engine(s);
    const PointResult r = RunImportancePoint(engine, 30);
    ASSERT_TRUE(r.Lorentzian);
    EXPECT_EQ(r.Lorentzian->Design.TargetTaps.size(), 4u);
    ASSERT_TRUE(r.Weighted[static_cast<int>(DetectorKind::Viterbi)]);
    EXPECT_GT(r.Weighted[static_cast<int>(DetectorKind::Viterbi)]->Ber, 0);
}

}  // namespace
