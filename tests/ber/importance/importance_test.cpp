// Importance sampling: its estimates against the exact rate of the fixed
// threshold, against plain Monte Carlo where both can run, and against the
// Viterbi detector's theory far below; estimates that do not depend on
// threads or processes; its stop rules; and the theory and the interval it
// leans on.
#include "ber/counting/batch_means.h"
#include "ber/counting/margin_prediction.h"
#include "ber/importance/importance.h"
#include "ber/run/point.h"
#include "ber/theory/theory.h"
#include "tests/support/thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Importance sampling to a precision. The bit limit of 32 blocks, the
// fewest at which the precision is looked at, keeps the tests short: those
// that need the precision reached check that they stopped at it.
EngineSettings Biased(double precision) {
    EngineSettings s;
    s.Method = SamplingMethod::Importance;
    s.Precision = precision;
    s.Threads = 2;
    s.MaxBits = MinimumBlocks * BlockBits;
    return s;
}

double Q(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// The threshold's exact rate, written out afresh from its four tails.
double ExactThresholdBer(double sigma, double offset) {
    const double zeros = Q((50 - offset) / sigma) + Q((50 + offset) / sigma);
    const double plus = Q((50 + offset) / sigma) - Q((150 + offset) / sigma);
    const double minus = Q((50 - offset) / sigma) - Q((150 - offset) / sigma);
    return zeros / 2 + plus / 4 + minus / 4;
}

// A detector at a point, with the Viterbi delay and the DC offset.
struct PointCase {
    const char* name;
    DetectorKind kind;
    double snrDb;
    int delay;
    double offset;
};

// ---------------------------------------------------------------------------
// The fixed threshold against its exact rate

class ThresholdExactRate : public testing::TestWithParam<PointCase> {};

// The exact rate from 1e-7 down to 1e-36, clean and offset, within 2 %: the
// estimates' own intervals are about 0.5 % wide.
TEST_P(ThresholdExactRate, IsMetWithinTwoPercent) {
    const PointCase c = GetParam();
    EngineSettings s = Biased(0.01);
    s.Faults.DcOffset = c.offset;
    Engine engine(s);
    const WeightedEstimate e = RunImportanceSampling(engine, c.kind, c.snrDb);
    const double exact = ExactThresholdBer(SigmaForSnr(c.snrDb), c.offset);
    EXPECT_EQ(e.Reason, StopReason::Precision);
    EXPECT_NEAR(e.Ber / exact, 1, 0.02) << e.Ber << " against " << exact;
    EXPECT_NEAR(std::exp(LogThresholdBer(SigmaForSnr(c.snrDb), c.offset)) / exact, 1, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Snr, ThresholdExactRate, testing::Values(
    PointCase{"At20dB", DetectorKind::Threshold, 20, 32, 0},
    PointCase{"At24dB", DetectorKind::Threshold, 24, 32, 0},
    PointCase{"At28dB", DetectorKind::Threshold, 28, 32, 0},
    PointCase{"At24dBOffset30", DetectorKind::Threshold, 24, 32, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact rate's far tails, where they matter: at 0 dB a level pushed past
// the other boundary takes 7 % off 1.5 Q(50/sigma), and an offset of 40 at
// 6 dB splits the tails; plain Monte Carlo, counted here, has it so.
TEST(ThresholdExactRate, HoldsForPlainMonteCarloWhereItsFarTailsCount) {
    for (const auto& [snrDb, offset] : {std::pair{0.0, 0.0}, std::pair{6.0, 40.0}}) {
        EngineSettings s;
        s.Detectors = {false, true, false};
        s.Faults.DcOffset = offset;
        s.TargetErrors = 200'000;
        s.Threads = 2;
        Engine engine(s);
        const PointResult r = RunPoint(engine, snrDb);
        const double ber = double(r.Tallies[1].Errors) / double(r.Bits);
        const double exact = ExactThresholdBer(r.Sigma, offset);
        EXPECT_NEAR(ber / exact, 1, 0.01) << snrDb << " dB";
        EXPECT_GT(std::fabs(ber / (1.5 * Q(50 / r.Sigma)) - 1), offset == 0 ? 0.05 : 0.2) << snrDb << " dB";
    }
}

// ---------------------------------------------------------------------------
// Against plain Monte Carlo, where it can count

class AgainstMonteCarlo : public testing::TestWithParam<PointCase> {};

// Monte Carlo with 2,000 errors (about +-6 % at 95 %) against importance
// sampling to +-6 %: within 15 % of each other, 3.5 combined standard
// errors. The cases reach each family of the Viterbi detector's bias: the
// closed events at the default delay, the open paths (which a delay of 8
// bits makes common) on the clean channel and against an offset.
TEST_P(AgainstMonteCarlo, AgreesWithinTheirIntervals) {
    const PointCase c = GetParam();
    EngineSettings s = Biased(0.06);
    s.ViterbiDelay = c.delay;
    s.Faults.DcOffset = c.offset;
    Engine engine(s);
    const WeightedEstimate e = RunImportanceSampling(engine, c.kind, c.snrDb);

    s.Method = SamplingMethod::MonteCarlo;
    s.Precision = 0;
    s.TargetErrors = 2000;
    s.MaxBits = 1'000'000'000;
    s.Detectors = {false, false, false};
    s.Detectors[static_cast<int>(c.kind)] = true;
    Engine counter(s);
    const PointResult counted = RunPoint(counter, c.snrDb);
    const ErrorTally& t = counted.Tallies[static_cast<int>(c.kind)];
    const double plain = double(t.Errors) / double(counted.Bits);
    EXPECT_EQ(e.Reason, StopReason::Precision);
    EXPECT_NEAR(e.Ber / plain, 1, 0.15) << e.Ber << " against " << plain << " counted";
    ASSERT_TRUE(e.Interval);
    EXPECT_LE(e.Interval->High - e.Interval->Low, 2 * 0.06 * e.Ber);
}

INSTANTIATE_TEST_SUITE_P(Point, AgainstMonteCarlo, testing::Values(
    PointCase{"ThresholdAt16dB", DetectorKind::Threshold, 16, 32, 0},
    PointCase{"ViterbiAt15dB", DetectorKind::Viterbi, 15, 32, 0},
    PointCase{"ViterbiDelay8At16dB", DetectorKind::Viterbi, 16, 8, 0},
    PointCase{"ViterbiDelay8At16dBOffset20", DetectorKind::Viterbi, 16, 8, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The Viterbi detector far below what Monte Carlo can count

double ViterbiBer(double snrDb, int delay) {
    EngineSettings s = Biased(0.1);
    s.ViterbiDelay = delay;
    Engine engine(s);
    const WeightedEstimate e = RunImportanceSampling(engine, DetectorKind::Viterbi, snrDb);
    EXPECT_EQ(e.Reason, StopReason::Precision);
    return e.Ber;
}

// With a delay long enough that no path stays unmerged (2^-63), only the
// closed events are left: between 2.5 and 5 times Q(70.7/sigma).
TEST(ViterbiFarBelow, TheClosedEventsGiveTwoAndAHalfToFiveTimesQ) {
    for (double snrDb : {20.0, 22.0}) {
        const double q = Q(100 * std::numbers::sqrt2 / 2 / SigmaForSnr(snrDb));
        const double ber = ViterbiBer(snrDb, ViterbiDetector::MaxDelay);
        EXPECT_GT(ber, 2.5 * q) << snrDb << " dB";
        EXPECT_LT(ber, 5 * q) << snrDb << " dB";
    }
}

// At the default delay of 32 bits, the paths still unmerged when a bit is
// decided overtake the closed events: they more than double the rate at
// 20 dB and make it thousands of times 4 Q(70.7/sigma) at 22 dB, as the
// first-order theory has it.
TEST(ViterbiFarBelow, TheDecisionDelayAddsItsOpenPaths) {
    for (const auto& [snrDb, overBound] : {std::pair{20.0, 2.0}, std::pair{22.0, 1000.0}}) {
        const double sigma = SigmaForSnr(snrDb);
        const double bound = 4 * Q(100 * std::numbers::sqrt2 / 2 / sigma);
        const double open = std::pow(2.0, -16) * Q(50 / sigma);
        const double ber = ViterbiBer(snrDb, ViterbiDetector::DefaultDelay);
        EXPECT_NEAR(ber / (bound + open), 1, 0.2) << snrDb << " dB";
        EXPECT_GT(ber, overBound * bound) << snrDb << " dB";
    }
}

// Against the rate predicted from the Viterbi margins of a Monte Carlo run
// (ber/counting/margin_prediction.h), an estimate of its own. The margins are those
// of the add-compare-selects, which the closed events decide, whatever the
// delay. With a delay that leaves no path unmerged, importance sampling lies
// within the prediction's interval (widened by 30 %); at the default delay
// the paths still unmerged when a bit is decided, which no margin sees, make
// the rate tens of times the prediction at 21 dB.
TEST(ViterbiFarBelow, MeetsTheMarginsPredictionWhereTheirEventsAreAllThereAre) {
    EngineSettings s;
    s.Detectors = {false, false, true};
    s.ViterbiDelay = ViterbiDetector::MaxDelay;
    s.MaxBits = 50'000'000;
    s.Threads = 2;
    Engine counter(s);
    const std::optional<MarginPrediction> predicted = PredictViterbiBer(RunPoint(counter, 21));
    ASSERT_TRUE(predicted);
    const double closed = ViterbiBer(21, ViterbiDetector::MaxDelay);
    EXPECT_GT(closed, 0.7 * predicted->Low) << "predicted " << predicted->Ber;
    EXPECT_LT(closed, 1.3 * predicted->High) << "predicted " << predicted->Ber;
    EXPECT_GT(ViterbiBer(21, ViterbiDetector::DefaultDelay), 10 * predicted->High);
}

// The sign that the bias is efficient: the relative error of a fixed number
// of blocks barely grows while the rate falls by ten orders of magnitude.
TEST(ViterbiFarBelow, TheRelativeErrorAtFixedSamplesBarelyGrows) {
    std::vector<double> relative;
    for (double snrDb : {18.0, 24.0}) {
        EngineSettings s = Biased(1e-6);  // never reached: the bit limit stops it
        s.MaxBits = 32 * BlockBits;
        Engine engine(s);
        const WeightedEstimate e = RunImportanceSampling(engine, DetectorKind::Viterbi, snrDb);
        ASSERT_EQ(e.Reason, StopReason::BitLimit);
        ASSERT_TRUE(e.Interval);
        relative.push_back((e.Interval->High - e.Interval->Low) / 2 / e.Ber);
    }
    EXPECT_LT(relative[0], 0.15);
    EXPECT_LT(relative[1], 2 * relative[0]);
}

// ---------------------------------------------------------------------------
// The same estimate on any number of threads and processes

TEST(ImportanceSampling, TheEstimateIsTheSameOnOneAndTwoThreadsAndInATeam) {
    EngineSettings s = Biased(1e-6);  // never reached: 20 blocks in batches of at most 4
    s.MaxBits = 20 * BlockBits;
    s.Threads = 1;
    s.MaxBatchBlocks = 4;
    Engine one(s);
    const WeightedEstimate expected = RunImportanceSampling(one, DetectorKind::Viterbi, 18);
    ASSERT_EQ(expected.Blocks, 20u);
    const auto same = [&](const WeightedEstimate& e, const std::string& how) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(e.Ber), std::bit_cast<std::uint64_t>(expected.Ber)) << how;
        EXPECT_EQ(e.Blocks, expected.Blocks) << how;
        EXPECT_EQ(e.Hits.Errors, expected.Hits.Errors) << how;
        ASSERT_TRUE(e.Interval) << how;
        EXPECT_EQ(e.Interval->High, expected.Interval->High) << how;
    };
    s.Threads = 2;
    Engine two(s);
    same(RunImportanceSampling(two, DetectorKind::Viterbi, 18), "two threads");
    s.Threads = 1;

    std::vector<WeightedEstimate> results(3);
    ThreadTeam::Play(3, [&](const Cooperation& me) {
        Engine engine(s);
        results[me.Rank] = RunImportanceSampling(engine, DetectorKind::Viterbi, 18, {.Team = &me});
    });
    for (int rank = 0; rank < 3; ++rank) same(results[rank], "rank " + std::to_string(rank) + " of 3");
}

// ---------------------------------------------------------------------------
// A point by importance sampling, and the stop rules

TEST(ImportanceSampling, APointRunsTheSlidingWindowByMonteCarloAndTheOthersBiased) {
    EngineSettings s = Biased(0.2);
    s.MaxBits = 40 * BlockBits;
    Engine engine(s);
    const PointResult r = RunPoint(engine, 30);
    EXPECT_TRUE(r.Complete());
    EXPECT_FALSE(r.Weighted[0]);
    EXPECT_EQ(r.Bits, s.MaxBits);  // the sliding window's, which errs too seldom for the precision
    EXPECT_EQ(r.Reason, StopReason::BitLimit);
    for (int d : {1, 2}) {
        ASSERT_TRUE(r.Weighted[d]) << d;
        EXPECT_EQ(r.Weighted[d]->Reason, StopReason::Precision);
        EXPECT_EQ(r.Weighted[d]->Bits, r.Weighted[d]->Blocks * BlockBits);
        EXPECT_EQ(r.Tallies[d].Errors, 0u);
    }
}

TEST(ImportanceSampling, StopsAtTheBitLimitInWholeBlocksOrWhenCancelled) {
    EngineSettings s = Biased(1e-6);
    s.MaxBits = 3 * BlockBits + 1;
    Engine engine(s);
    const WeightedEstimate limited = RunImportanceSampling(engine, DetectorKind::Threshold, 20);
    EXPECT_EQ(limited.Reason, StopReason::BitLimit);
    EXPECT_EQ(limited.Bits, 4u * BlockBits);

    std::atomic<bool> cancel{true};
    const PointResult cut = RunPoint(engine, 20, {.Cancel = &cancel});
    EXPECT_FALSE(cut.Complete());
    EXPECT_EQ(cut.Bits, 0u);
}

TEST(ImportanceSampling, AutoTakesMonteCarloWhereItCanCountAndBiasesBeyond) {
    EngineSettings s = Biased(0.1);
    s.Method = SamplingMethod::Auto;
    s.MaxBits = 1'000'000'000;  // Monte Carlo reaches +-10 % within it down to about 8e-7
    const auto biased = [&](double snrDb) { return ImportanceSampled(s, snrDb); };
    EXPECT_EQ(biased(14), (std::array<bool, DetectorKinds>{false, false, false}));
    EXPECT_EQ(biased(18), (std::array<bool, DetectorKinds>{false, false, true}));
    EXPECT_EQ(biased(22), (std::array<bool, DetectorKinds>{false, true, true}));
}

struct RefusedCase {
    const char* name;
    void (*spoil)(EngineSettings&);
};

class RefusedSettings : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSettings, AreRefused) {
    EngineSettings s = Biased(0.1);
    GetParam().spoil(s);
    EXPECT_FALSE(CheckSettings(s).empty());
}

INSTANTIATE_TEST_SUITE_P(ImportanceSampling, RefusedSettings, testing::Values(
    RefusedCase{"NoPrecision", [](EngineSettings& s) { s.Precision = 0; }},
    RefusedCase{"PrecisionOfOne", [](EngineSettings& s) { s.Precision = 1; }},
    RefusedCase{"Wander", [](EngineSettings& s) { s.Faults.WanderAmplitude = 10; s.Faults.WanderPeriod = 100; }},
    RefusedCase{"Asperity", [](EngineSettings& s) { s.Faults.AsperityAmplitude = 10; s.Faults.AsperityTau = 5; s.Faults.AsperitySpacing = 100; }},
    RefusedCase{"SamplingPhase", [](EngineSettings& s) { s.Faults.SamplingPhase = 0.1; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Rates below 1e-300 cannot be carried by the files: 40 dB is refused, 30 dB
// (about 1e-56) is not.
TEST(ImportanceSampling, RefusesPointsWhoseRatesNoDoubleHolds) {
    const EngineSettings s = Biased(0.1);
    EXPECT_EQ(CheckImportancePoint(s, 30), "");
    EXPECT_NE(CheckImportancePoint(s, 40).find("40 dB"), std::string::npos);
    Engine engine(s);
    EXPECT_THROW(RunPoint(engine, 40), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// What the estimates lean on

TEST(LogGaussianQ, FollowsTheTailPastWhereQItselfIsLost) {
    for (double x : {0.0, 5.0, 29.9, 30.0, 30.1, 37.0}) EXPECT_NEAR(LogGaussianQ(x), std::log(Q(x)), 1e-9) << x;
    // Q(50) is below a double's range: ln Q(x) = -x^2/2 - ln(x sqrt(2 pi)) + ln(1 - 1/x^2 + ...).
    const double r = 1.0 / 2500;
    EXPECT_NEAR(LogGaussianQ(50), -1250 - std::log(50 * std::sqrt(2 * std::numbers::pi)) + std::log1p(-r + 3 * r * r),
                1e-8);
}

TEST(BatchMeans, TakesStudentsQuantileForItsBlocks) {
    // Tabulated 0.975 quantiles.
    for (const auto& [dof, t] : {std::pair{1.0, 12.7062}, {2.0, 4.3027}, {3.0, 3.1824}, {10.0, 2.2281}, {31.0, 2.0395}}) {
        EXPECT_NEAR(StudentQuantile975(dof), t, 2e-3 * t) << dof;
    }
    BatchMeans means;
    for (double rate : {1.0, 2.0, 3.0, 4.0}) means.Add(rate);
    EXPECT_DOUBLE_EQ(means.Mean(), 2.5);
    // s = sqrt(5/3), over sqrt(4), times t for 3 degrees of freedom.
    EXPECT_NEAR(*means.HalfWidth(), StudentQuantile975(3) * std::sqrt(5.0 / 3) / 2, 1e-12);
}

}  // namespace
