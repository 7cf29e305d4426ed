// Sectors through the channel, and their failure rate predicted from the
// Viterbi detector's error events.
#include "ber/counting/interval.h"
#include "ber/engine/engine.h"
#include "ber/run/point.h"
#include "ber/sector/sector_point.h"
#include "ber/sector/sector_prediction.h"
#include "ber/sector/sector_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CompoundPoissonTail, IsThePoissonTailForMarksOfOne) {
    // P(N > 3) for N Poisson of mean 2.
    EXPECT_NEAR(CompoundPoissonTail(2, {0, 1}, 3), 1 - std::exp(-2.0) * (1 + 2 + 2 + 4.0 / 3), 1e-12);
    // Far out: P(N > 20) for mean 1e-3 is its first term, 1e-63 / 21!, well
    // below what 1 - P(N <= 20) could give.
    const double first = std::exp(21 * std::log(1e-3) - std::lgamma(22.0) - 1e-3);
    EXPECT_NEAR(CompoundPoissonTail(1e-3, {0, 1}, 20) / first, 1, 1e-3);
}

TEST(CompoundPoissonTail, MatchesTheSumOverTheNumberOfEvents) {
    // Marks of 0, 1 and 2 wrong symbols; the sum's law by brute force: the
    // n-fold convolution of the marks, weighted by the Poisson chance of n.
    const std::vector<double> marks{0.5, 0.3, 0.2};
    const double rate = 1.5;
    const int t = 2;
    std::vector<double> law{1};  // after n events
    double atMostT = 0;
    for (int n = 0; n < 60; ++n) {
        double sum = 0;
        for (int k = 0; k <= t && k < static_cast<int>(law.size()); ++k) sum += law[k];
        atMostT += std::exp(n * std::log(rate) - std::lgamma(n + 1.0) - rate) * sum;
        std::vector<double> next(law.size() + 2, 0.0);
        for (std::size_t k = 0; k < law.size(); ++k) {
            for (std::size_t m = 0; m < marks.size(); ++m) next[k + m] += law[k] * marks[m];
        }
        law = next;
    }
    EXPECT_NEAR(CompoundPoissonTail(rate, marks, t), 1 - atMostT, 1e-12);
}

EngineSettings ViterbiOnly(DataCode code) {
    EngineSettings s;
    s.Detectors = {false, false, true};
    s.Threads = 2;
    s.Code = code;
    return s;
}

TEST(Sectors, AQuietChannelReadsEverySectorBackWhole) {
    for (DataCode code : {DataCode::None, DataCode::Rll89}) {
        Engine engine(ViterbiOnly(code));
        SectorSettings sector;
        sector.T = 3;
        sector.MaxSectors = 8;
        const SectorResult r = RunSectors(engine, 30, sector);
        EXPECT_EQ(r.Counts.Sectors, 8u);
        EXPECT_EQ(r.Counts.Failed + r.Counts.Miscorrected, 0u);
        EXPECT_EQ(r.Counts.ChannelErrors.Errors, 0u);
        EXPECT_EQ(r.Counts.ChannelBits, 8u * static_cast<std::uint64_t>(r.ChannelBits));
        EXPECT_EQ(r.ChannelBits, (code == DataCode::Rll89 ? 9 : 8) * (4096 + 30));
        EXPECT_EQ(r.Reason, StopReason::BitLimit);
    }
}

TEST(Sectors, CountTheSameOnOneAndTwoThreads) {
    SectorSettings sector;
    sector.T = 1;
    sector.MaxSectors = 24;
    EngineSettings s = ViterbiOnly(DataCode::Rll89);
    s.Threads = 1;
    Engine one(s);
    s.Threads = 2;
    Engine two(s);
    const SectorResult a = RunSectors(one, 15, sector), b = RunSectors(two, 15, sector);
    EXPECT_EQ(a.Counts.Failed, b.Counts.Failed);
    EXPECT_EQ(a.Counts.Miscorrected, b.Counts.Miscorrected);
    EXPECT_EQ(a.Counts.ChannelErrors.Errors, b.Counts.ChannelErrors.Errors);
    EXPECT_EQ(a.Counts.UserErrors, b.Counts.UserErrors);
    EXPECT_GT(a.Counts.ChannelErrors.Errors, 0u);
}

// Beyond t the decoder fails or miscorrects: the prediction is of both. Run
// to 100 of them, the counted rate and the prediction from the point's own
// Monte Carlo events agree within a fifth, the count's own spread.
TEST(Sectors, ThePredictionFromTheEventsMeetsTheCount) {
    EngineSettings s = ViterbiOnly(DataCode::None);
    s.TargetErrors = 3000;
    Engine engine(s);
    const PointResult point = RunPoint(engine, 15);
    SectorSettings sector;
    sector.T = 2;
    const SectorPoint sectors = MeasureSectors(engine, point, sector);
    const SectorCounts& c = sectors.Counted.Counts;
    ASSERT_GE(c.Failed, 100u);
    ASSERT_TRUE(sectors.Predicted);
    const double counted = static_cast<double>(c.Failed + c.Miscorrected) / static_cast<double>(c.Sectors);
    EXPECT_NEAR(sectors.Predicted->SectorFailure / counted, 1, 0.25)
        << sectors.Predicted->SectorFailure << " against " << counted;
}

}  // namespace
