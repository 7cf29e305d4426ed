// The Monte Carlo engine: error rates against theory, counts that do not
// depend on threads, the faults' effect, the stop rules, and the interval.
#include "ber/counting/interval.h"
#include "ber/run/point.h"
#include "ber/theory/theory.h"
#include "tests/support/thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

EngineSettings Only(DetectorKind kind) {
    EngineSettings s;
    // Three values are given, but the array has an entry for every detector kind; the rest become
    // false too.
    s.Detectors = {false, false, false};
    s.Detectors[static_cast<int>(kind)] = true;
    s.Threads = 2;
    return s;
}

// Both counts are converted before the division, which would otherwise be done in integers and
// give 0. The point must have counted some bits.
double Ber(const PointResult& r, DetectorKind kind) {
    return double(r.Tallies[static_cast<int>(kind)].Errors) / double(r.Bits);
}

// Passes the events beside the errors: errors within one event are not independent, so the events
// set how wide the interval is.
RateInterval Interval(const PointResult& r, DetectorKind kind, double confidence) {
    const ErrorTally& t = r.Tallies[static_cast<int>(kind)];
    return ErrorRateInterval(r.Bits, t.Errors, t.Events, confidence);
}

// ---------------------------------------------------------------------------
// Against theory

class ThresholdTheory : public testing::TestWithParam<double> {};

// The interval is taken at 99.99 % rather than the 95 % that the tool
// reports, so that the check cannot fail by chance: it still pins the rate
// to within 10 % of theory.
TEST_P(ThresholdTheory, TheIntervalHoldsOnePointFiveQ) {
    EngineSettings s = Only(DetectorKind::Threshold);
    s.TargetErrors = 5000;
    Engine engine(s);
    const PointResult r = RunPoint(engine, GetParam());
    // Half the samples are at level 0 and can err to either side, 2Q; the other half, at +100 or
    // -100, err to one side, Q. That makes 0.5 x 2Q + 0.5 x Q = 1.5Q. The sigma is the one the run
    // reports, so both sides of the comparison use the same noise.
    const double theory = *TheoreticalBer(DetectorKind::Threshold, r.Sigma, s.ViterbiDelay);
    const RateInterval interval = Interval(r, DetectorKind::Threshold, 0.9999);
    EXPECT_EQ(r.Reason, StopReason::Errors);
    EXPECT_LE(interval.Low, theory);
    EXPECT_GE(interval.High, theory);
    // At 99.99 % the limits lie about 3.9 sigma out, which for 5000 separate events is some 5.5 %
    // each way: a ratio near 1.12, inside the 1.2 allowed.
    EXPECT_LT(interval.High / interval.Low, 1.2);
}

INSTANTIATE_TEST_SUITE_P(Snr, ThresholdTheory, testing::Values(14.0, 16.0));

TEST(ViterbiTheory, LiesBetweenTwoAndAHalfAndFiveTimesQAt14dB) {
    EngineSettings s = Only(DetectorKind::Viterbi);
    s.TargetErrors = 1000;
    Engine engine(s);
    const PointResult r = RunPoint(engine, 14.0);
    // One wrong written bit moves two samples by 100 each, so the nearest wrong path is 100
    // sqrt(2) away and noise must cover half of that, about 70.7.
    const double q = GaussianQ(100 * std::sqrt(2.0) / 2 / r.Sigma);
    const double ber = Ber(r, DetectorKind::Viterbi);
    EXPECT_GT(ber, 2.5 * q);
    EXPECT_LT(ber, 5 * q);
    // Its errors come in pairs and a few longer events.
    const ErrorTally& t = r.Tallies[static_cast<int>(DetectorKind::Viterbi)];
    // A wrong written bit spoils the two data bits computed from it, so a typical event holds 2
    // errors; with mostly single errors the ratio would be near 1.
    EXPECT_GT(double(t.Errors) / t.Events, 1.5);
}

// ---------------------------------------------------------------------------
// Counts depend on the seed and the settings only

struct ThreadCase {
    const char* name;
    // Applied once, before the runs, so that the two differ in nothing but the thread count.
    void (*set)(EngineSettings&);
    double snrDb;
};

class ThreadCounts : public testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadCounts, AreTheSameOnOneAndTwoThreads) {
    EngineSettings s;
    s.TargetErrors = 300;  // the Viterbi's 300 take several batches
    GetParam().set(s);
    std::vector<PointResult> runs;
    for (int threads : {1, 2}) {
        s.Threads = threads;
        Engine engine(s);
        runs.push_back(RunPoint(engine, GetParam().snrDb));
    }
    EXPECT_EQ(runs[0].Bits, runs[1].Bits);
    // Guards the test itself: a point that ended within a few blocks would give two threads little
    // to share out.
    EXPECT_GT(runs[0].Bits, 4u * BlockBits);
    for (int d = 0; d < DetectorKinds; ++d) {
        EXPECT_EQ(runs[0].Tallies[d].Errors, runs[1].Tallies[d].Errors) << d;
        EXPECT_EQ(runs[0].Tallies[d].Events, runs[1].Tallies[d].Events) << d;
        // The event spectrum and the tally count the same events, so their totals must agree for
        // each detector.
        EXPECT_EQ(runs[0].Detail.Events[d].Events(), runs[0].Tallies[d].Events) << d;
    }
    // The events and margins, the smallest margins and their places too.
    EXPECT_EQ(runs[0].Detail.Margins[2].Bits, runs[0].Bits);
    EXPECT_TRUE(runs[0].Detail == runs[1].Detail);
}

// The wander's phase and, on the Lorentzian channel, each transition's jitter
// are random numbers of their own.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Engine, ThreadCounts, testing::Values(
    ThreadCase{"WanderAt15dB", [](EngineSettings& s) { s.Faults.WanderAmplitude = 20; s.Faults.WanderPeriod = 3000; }, 15.0},
    ThreadCase{"LorentzianJitterAt25dB", [](EngineSettings& s) {
        s.Channel = {.Model = ChannelModel::Lorentzian, .Density = 2.5, .Jitter = 0.05}; }, 25.0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Engine, APointGivesTheSameCountsInAnySweep) {
    EngineSettings s;
    s.MaxBits = 300'000;
    // One engine serves both sweeps, so anything left over from the first would show in the
    // second. 16 dB is the first point of one and the second of the other, hence a[0] against b[1]
    // below.
    Engine engine(s);
    const std::vector<double> alone{16.0}, sweep{14.0, 16.0};
    const auto a = RunSweep(engine, alone, false);
    const auto b = RunSweep(engine, sweep, false);
    ASSERT_EQ(b.size(), 2u);
    for (int d = 0; d < DetectorKinds; ++d) EXPECT_EQ(a[0].Tallies[d].Errors, b[1].Tallies[d].Errors);
}

// ---------------------------------------------------------------------------
// Why the window slides

TEST(Engine, ADcOffsetLeavesTheSlidingWindowAndRuinsTheThreshold) {
    EngineSettings s;
    s.Detectors = {true, true, false};
    s.MaxBits = 2'000'000;
    s.TargetErrors = 1'000'000'000;  // the bit limit decides
    // Built before the offset is set, so that the two engines differ in that fault alone.
    Engine clean(s);
    // 40 of the 50 units between a level and the midpoint to the next: level 0 moves to 40 and
    // -100 to -60, each left with 10 to go before it is taken for its neighbour.
    s.Faults.DcOffset = 40;
    Engine offset(s);
    const PointResult before = RunPoint(clean, 16.0), after = RunPoint(offset, 16.0);
    // The clean run must have errors, or the ratio is infinite or not a number; 16 dB over
    // 2,000,000 bits has to supply them.
    const double sliding = Ber(after, DetectorKind::SlidingWindow) / Ber(before, DetectorKind::SlidingWindow);
    const double threshold = Ber(after, DetectorKind::Threshold) / Ber(before, DetectorKind::Threshold);
    EXPECT_GT(sliding, 0.5);
    EXPECT_LT(sliding, 1.5);
    EXPECT_GT(threshold, 20);
}

// ---------------------------------------------------------------------------
// Stop rules

TEST(Engine, TheBitLimitCountsExactlyThatManyBits) {
    EngineSettings s;
    // Not a whole number of blocks, so the last block may count only in part: 1234 bits of it.
    s.MaxBits = 3 * BlockBits + 1234;
    Engine engine(s);
    const PointResult r = RunPoint(engine, 40.0);  // no errors at all
    EXPECT_EQ(r.Bits, s.MaxBits);
    EXPECT_EQ(r.Reason, StopReason::BitLimit);
    for (const ErrorTally& t : r.Tallies) EXPECT_EQ(t.Errors, 0u);
}

TEST(Engine, StopsAtTheErrorTargetOfTheSlowestDetector) {
    EngineSettings s;
    s.TargetErrors = 50;
    Engine engine(s);
    const PointResult r = RunPoint(engine, 15.0);
    EXPECT_EQ(r.Reason, StopReason::Errors);
    // The target holds for each detector that is switched on, so the point runs on until the one
    // with the fewest errors has 50.
    for (int d = 0; d < DetectorKinds; ++d) {
        if (s.Detectors[d]) {
            EXPECT_GE(r.Tallies[d].Errors, 50u) << d;
        }
    }
}

TEST(Engine, ATimeLimitStopsAfterTheFirstBatch) {
    EngineSettings s;
    // A nanosecond is over before any block is done, yet one block is still counted: the limit
    // ends a point after a batch, not inside it.
    s.MaxSeconds = 1e-9;
    Engine engine(s);
    const PointResult r = RunPoint(engine, 30.0);
    EXPECT_EQ(r.Reason, StopReason::TimeLimit);
    EXPECT_EQ(r.Bits, std::uint64_t{BlockBits});
}

TEST(Engine, ACancelledPointIsIncomplete) {
    EngineSettings s;
    s.MaxBits = 1'000'000'000'000;
    Engine engine(s);
    // Set before the sweep starts, so not one bit is counted. Without it the limit of 10^12 bits
    // would keep the test running for very long.
    std::atomic<bool> cancel{true};
    const std::vector<double> snrs{30.0, 40.0};
    const auto results = RunSweep(engine, snrs, false, {.Cancel = &cancel});
    ASSERT_EQ(results.size(), 1u) << "a cancelled point ends the sweep";
    EXPECT_FALSE(results[0].Complete());
    EXPECT_EQ(results[0].Bits, 0u);
}

TEST(Engine, StopAtZeroEndsTheSweepAfterAnErrorFreePoint) {
    EngineSettings s;
    s.MaxBits = 200'000;
    Engine engine(s);
    const std::vector<double> snrs{14.0, 30.0, 40.0};
    // 14 dB has errors, 30 dB has none and ends the sweep, but is itself kept: 2 results, with 40
    // dB never run. Without the flag all 3 run.
    EXPECT_EQ(RunSweep(engine, snrs, true).size(), 2u);
    EXPECT_EQ(RunSweep(engine, snrs, false).size(), 3u);
}

TEST(Engine, ATeamOfProcessesCountsAsOneProcess) {
    EngineSettings s;
    s.TargetErrors = 200;
    s.Threads = 1;
    Engine solo(s);
    const PointResult expected = RunPoint(solo, 15.0);
    for (int size : {2, 3}) {
        ThreadTeam team(size);
        // Sized before the threads start, and each rank writes only its own element, so they need
        // no lock.
        std::vector<PointResult> results(size);
        std::vector<LiveProgress> progress(size);
        std::vector<std::thread> members;
        for (int rank = 0; rank < size; ++rank) {
            // The rank is captured by value because the loop changes it while threads run. The
            // rest is taken by reference, which holds as the threads are joined before any of it
            // leaves scope.
            members.emplace_back([&, rank] {
                const Cooperation me = team.Member(rank);
                Engine engine(s);
                results[rank] = RunPoint(engine, 15.0, {.Progress = &progress[rank], .Team = &me});
            });
        }
        for (std::thread& m : members) m.join();
        for (int rank = 0; rank < size; ++rank) {
            // Each rank must end with the whole team's counts, not its own share, in its result
            // and in its live progress alike.
            EXPECT_EQ(results[rank].Bits, expected.Bits) << size << " processes, rank " << rank;
            EXPECT_EQ(progress[rank].Bits.load(), expected.Bits);
            for (int d = 0; d < DetectorKinds; ++d) {
                EXPECT_EQ(results[rank].Tallies[d].Errors, expected.Tallies[d].Errors);
                EXPECT_EQ(results[rank].Tallies[d].Events, expected.Tallies[d].Events);
                EXPECT_EQ(progress[rank].Errors[d].load(), expected.Tallies[d].Errors);
                EXPECT_EQ(progress[rank].Events[d].load(), expected.Tallies[d].Events);
            }
            EXPECT_TRUE(results[rank].Detail == expected.Detail) << size << " processes, rank " << rank;
        }
    }
}

struct BadSettings {
    const char* name;
    // Breaks one setting, or one set that belongs together, and leaves the others at their
    // defaults, so the refusal can be put down to it.
    void (*spoil)(EngineSettings&);
};

class SettingsCheck : public testing::TestWithParam<BadSettings> {};

TEST_P(SettingsCheck, RefusesBadSettings) {
    EngineSettings s;
    GetParam().spoil(s);
    // An empty string means that the settings are accepted; otherwise it holds the complaint. The
    // constructor must refuse the same settings by throwing.
    EXPECT_FALSE(CheckSettings(s).empty());
    // The braces matter: with parentheses the statement would declare a new Engine named s instead
    // of building one from the settings.
    EXPECT_THROW(Engine{s}, std::invalid_argument);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Engine, SettingsCheck, testing::Values(
    BadSettings{"NoDetector",      [](EngineSettings& s) { s.Detectors = {false, false, false}; }},
    BadSettings{"DelayTooLong",    [](EngineSettings& s) { s.ViterbiDelay = 128; }},
    BadSettings{"NoErrorTarget",   [](EngineSettings& s) { s.TargetErrors = 0; }},
    BadSettings{"NoBits",          [](EngineSettings& s) { s.MaxBits = 0; }},
    BadSettings{"NegativeTime",    [](EngineSettings& s) { s.MaxSeconds = -1; }},
    BadSettings{"NaNOffset",       [](EngineSettings& s) { s.Faults.DcOffset = NAN; }},
    BadSettings{"WanderNoPeriod",  [](EngineSettings& s) { s.Faults.WanderAmplitude = 10; }},
    BadSettings{"AsperityNoTau",   [](EngineSettings& s) { s.Faults.AsperityAmplitude = 10; s.Faults.AsperitySpacing = 100; }},
    BadSettings{"PhaseTooFar",     [](EngineSettings& s) { s.Faults.SamplingPhase = 0.6; }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// The interval

struct IntervalCase {
    const char* name;
    std::uint64_t events;
    double low, high;  // Garwood's exact Poisson limits on the event count
};

class PoissonInterval : public testing::TestWithParam<IntervalCase> {};

TEST_P(PoissonInterval, MatchesTheTabulatedLimits) {
    const IntervalCase c = GetParam();
    constexpr std::uint64_t Bits = 1'000'000'000;
    // As many errors as events, so each error stands alone; times Bits, the rate limits become
    // limits on the event count. For 0 events the upper one is -ln(0.025) = 3.6889.
    const RateInterval single = ErrorRateInterval(Bits, c.events, c.events);
    // The tolerance is taken from the upper limit here too, since the lower one is 0 for no events
    // and would allow no error at all.
    EXPECT_NEAR(single.Low * Bits, c.low, 1e-3 * c.high);
    EXPECT_NEAR(single.High * Bits, c.high, 1e-3 * c.high);
    // Errors that come in pairs widen it with them.
    const RateInterval pairs = ErrorRateInterval(Bits, 2 * c.events, c.events);
    // Twice the errors in the same events doubles the upper limit. With no events there are no
    // pairs either, both calls are the same, and the factor is 1.
    EXPECT_NEAR(pairs.High, (c.events ? 2 : 1) * single.High, 1e-9 * single.High);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Garwood, PoissonInterval, testing::Values(
    IntervalCase{"None",    0,   0.0,     3.6889},
    IntervalCase{"One",     1,   0.02532, 5.5716},
    IntervalCase{"Ten",     10,  4.7954,  18.3904},
    IntervalCase{"Hundred", 100, 81.3639, 121.6280}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(PoissonInterval, CoversTheTrueRateNineteenTimesInTwenty) {
    // Events drawn at a known rate, 2,000 times: the interval should miss
    // about 5 % of the time (100 misses expected; 5 sigma is 49).
    std::mt19937_64 random(12);
    // 2e-5 over 1,000,000 bits is a mean of 20 events in each run.
    constexpr double Rate = 2e-5;
    constexpr std::uint64_t Bits = 1'000'000;
    std::poisson_distribution<std::uint64_t> poisson(Rate * Bits);
    int misses = 0;
    for (int run = 0; run < 2000; ++run) {
        const std::uint64_t k = poisson(random);
        const RateInterval i = ErrorRateInterval(Bits, k, k);
        // Adds 1 where the true rate lies outside; a rate exactly on a limit counts as covered.
        misses += Rate < i.Low || Rate > i.High;
    }
    // Sigma is sqrt(2000 x 0.05 x 0.95), about 9.7, so 52 to 148 misses pass. The lower bound
    // matters as well: too few misses would mean an interval wider than it claims.
    EXPECT_GT(misses, 100 - 49);
    EXPECT_LT(misses, 100 + 49);
}

}  // namespace
