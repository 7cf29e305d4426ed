// The bathtub: error rates against the sampling phase.
#include "ber/counting/interval.h"
#include "ber/run/bathtub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Bathtub, PhasesRunFromMinusToPlusHalfABitInTwentiethsWithZeroExact) {
    const std::vector<double> phases = BathtubPhases();
    ASSERT_EQ(phases.size(), 21u);
    EXPECT_EQ(phases.front(), -0.5);
    EXPECT_EQ(phases[10], 0.0);
    EXPECT_EQ(phases.back(), 0.5);
    for (std::size_t i = 1; i < phases.size(); ++i) EXPECT_NEAR(phases[i] - phases[i - 1], 0.05, 1e-12);
}

RateInterval Interval(const BathtubPoint& p, DetectorKind kind) {
    const ErrorTally& t = p.Result.Tallies[static_cast<int>(kind)];
    // Far wider than the 95 % the window shows, so that no seed can fail it.
    return ErrorRateInterval(p.Result.Bits, t.Errors, t.Events, 0.9999);
}

// At 14 dB every detector errs often enough for a few hundred errors in a
// few million bits; every phase draws the same bits and noise.
//
// The dipulse is odd about one bit period, Dipulse(2 - t) = -Dipulse(t), so
// the samples taken a phase early are those taken as late, negated and in
// reverse order. The threshold, which decides each sample alone and by its
// magnitude, and the Viterbi detector, whose trellis reads the same both
// ways, make the same rates at both; the sliding window, whose centre
// follows what came before, need not, and does not.
TEST(Bathtub, TheCleanChannelIsLowestAtTheBitInstantAndSymmetricAboutIt) {
    EngineSettings s;
    s.TargetErrors = 400;
    s.MaxBits = 8'000'000;
    s.Threads = 2;
    const std::vector<double> phases = {-0.25, -0.15, 0.0, 0.15, 0.25};
    std::vector<double> seen;
    const std::vector<BathtubPoint> tub =
        RunBathtub(s, 14.0, phases, {}, [&](const BathtubPoint& p) { seen.push_back(p.Phase); });
    ASSERT_EQ(tub.size(), phases.size());
    EXPECT_EQ(seen, phases);

    for (DetectorKind kind : AllDetectors) {
        if (!s.Detectors[static_cast<int>(kind)]) continue;
        SCOPED_TRACE(std::string(DetectorName(kind)));
        const RateInterval bottom = Interval(tub[2], kind);
        for (int i : {0, 1, 3, 4}) EXPECT_LT(bottom.High, Interval(tub[i], kind).Low) << phases[i];
        if (kind == DetectorKind::SlidingWindow) continue;
        for (int i : {0, 1}) {
            const RateInterval early = Interval(tub[i], kind), late = Interval(tub[4 - i], kind);
            EXPECT_LT(early.Low, late.High) << phases[i];
            EXPECT_LT(late.Low, early.High) << phases[i];
        }
    }
}

TEST(Bathtub, ACancelledPhaseEndsTheRun) {
    std::atomic<bool> cancel{true};
    const std::vector<double> phases = BathtubPhases();
    const std::vector<BathtubPoint> tub = RunBathtub({}, 14.0, phases, {.Cancel = &cancel});
    ASSERT_EQ(tub.size(), 1u);
    EXPECT_FALSE(tub[0].Result.Complete());
}

}  // namespace
