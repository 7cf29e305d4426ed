// Coded data through the engine's blocks: the run-length code's user bytes
// before the precoder, a payload in place of the drawn data, and the
// engine's counts under the code.
#include "ber/blocks/block.h"
#include "ber/blocks/bundle.h"
#include "ber/blocks/coded_data.h"
#include "ber/coding/rll_code.h"
#include "ber/counting/interval.h"
#include "ber/engine/engine.h"
#include "ber/run/point.h"
#include "ber/theory/theory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

PointPlan CodedPlan(float sigma) {
    PointPlan plan;
    plan.Key = PointKey(11, 15);
    plan.Sigma = sigma;
    plan.Code = DataCode::Rll89;
    return plan;
}

int LongestZeros(std::span<const std::uint8_t> bits, std::size_t first, std::size_t step) {
    int longest = 0, run = 0;
    for (std::size_t i = first; i < bits.size(); i += step) {
        run = bits[i] ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(CodedBlocks, TheDataAreCodewordsFromTheFirstCountedBitAndKeepTheRuns) {
    const PointPlan plan = CodedPlan(0);
    BlockSource source(plan, BestSimd());
    std::vector<std::uint8_t> payload(4200);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 5);
    source.Start(3, payload);
    const std::span<const std::uint8_t> data = source.Data();
    EXPECT_LE(LongestZeros(data, 0, 1), Rll89MaxZeros);
    EXPECT_LE(LongestZeros(data, 0, 2), Rll89MaxInterleaveZeros);
    EXPECT_LE(LongestZeros(data, 1, 2), Rll89MaxInterleaveZeros);

    std::vector<std::uint8_t> decoded(CodedBlockBits / Rll89CodeBits);
    EXPECT_EQ(Rll89DecodeBits(data.subspan(WarmupBits, CodedBlockBits), decoded), 0);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), decoded.begin()));
    // Past the payload the bytes are drawn again, as in a block without one.
    source.Start(3);
    std::vector<std::uint8_t> drawn(decoded.size());
    Rll89DecodeBits(source.Data().subspan(WarmupBits, CodedBlockBits), drawn);
    EXPECT_TRUE(std::equal(drawn.begin() + 4200, drawn.end(), decoded.begin() + 4200));
    EXPECT_FALSE(std::equal(drawn.begin(), drawn.begin() + 4200, decoded.begin()));
}

TEST(CodedBlocks, AnUncodedPayloadIsLaidHighestBitFirst) {
    PointPlan plan = CodedPlan(0);
    plan.Code = DataCode::None;
    BlockSource source(plan, BestSimd());
    const std::vector<std::uint8_t> payload{0x80, 0x01, 0xF0};
    source.Start(0, payload);
    const std::vector<std::uint8_t> expected{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    const auto sent = source.Data().subspan(WarmupBits, 24);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), expected.begin()));
}

TEST(CodedBlocks, TheLanesCountCodedBlocksAsTheOneBlockPath) {
    const PointPlan plan = CodedPlan(17.8f);
    BlockSimulator one(plan);
    BundleSimulator bundle(plan);
    const int n = std::min(bundle.Lanes(), 4);
    std::vector<std::uint64_t> blocks(n);
    std::vector<int> counted(n, BlockBits);
    for (int i = 0; i < n; ++i) blocks[i] = 40 + i;
    counted[n - 1] = 1000;
    std::vector<BlockTally> tallies(n);
    bundle.Run(blocks, counted, tallies);
    for (int i = 0; i < n; ++i) {
        const BlockTally alone = one.Run(blocks[i], counted[i]);
        EXPECT_EQ(tallies[i].Bits, i + 1 < n ? CodedBlockBits : 1000);
        EXPECT_EQ(alone.Bits, tallies[i].Bits);
        for (int d = 0; d < DetectorKinds; ++d) {
            EXPECT_EQ(alone.Detectors[d].Errors, tallies[i].Detectors[d].Errors) << i << ' ' << d;
            if (i + 1 < n && plan.Detectors[d]) {
                EXPECT_GT(alone.Detectors[d].Errors, 0u);
            }
        }
    }
}

// A path that has not merged within the decision delay waits for a 1 in its
// interleave's data; the code puts one within every 5 samples, the random
// data only by chance. At a delay of 10 bits the uncoded Viterbi detector
// errs three times as often as at 32 (1 in 2^5 such paths is still open,
// and Q(50/sigma) is 50 times Q(70.7/sigma) at 16 dB); the coded one keeps
// the rate of its full delay.
TEST(CodedBlocks, TheCodeBoundsThePathMemoryOfTheViterbiDetector) {
    EngineSettings s;
    s.Detectors = {false, false, true};
    s.Threads = 2;
    s.TargetErrors = 200;
    const auto rate = [&](DataCode code, int delay) {
        s.Code = code;
        s.ViterbiDelay = delay;
        Engine engine(s);
        const PointResult r = RunPoint(engine, 16);
        const ErrorTally& t = r.Tallies[static_cast<int>(DetectorKind::Viterbi)];
        return ErrorRateInterval(r.Bits, t.Errors, t.Events, 0.999);
    };
    const RateInterval codedShort = rate(DataCode::Rll89, 10), codedLong = rate(DataCode::Rll89, 32);
    const RateInterval uncodedShort = rate(DataCode::None, 10);
    EXPECT_LT(codedShort.Low, codedLong.High);
    EXPECT_LT(codedLong.Low, codedShort.High);
    EXPECT_GT(uncodedShort.Low, 2 * codedShort.High);
}

// Importance sampling on coded data: at 16 dB it meets the Monte Carlo
// count; at 20 dB, far beyond counting, the Viterbi detector's rate under the
// code is the closed events' 4 Q(70.7/sigma) within 30 % (below it: the code
// rules out some of the long events that the bound counts), with none of the
// unmerged paths' 2^-16 Q(50/sigma) that more than doubles it uncoded.
TEST(CodedBlocks, ImportanceSamplingMeetsCountingAndFindsNoUnmergedPaths) {
    EngineSettings s;
    s.Detectors = {false, false, true};
    s.Threads = 2;
    s.Code = DataCode::Rll89;
    s.TargetErrors = 400;
    const auto viterbi = static_cast<int>(DetectorKind::Viterbi);
    Engine counting(s);
    const PointResult counted = RunPoint(counting, 16);
    const ErrorTally& t = counted.Tallies[viterbi];
    const RateInterval count = ErrorRateInterval(counted.Bits, t.Errors, t.Events, 0.999);

    s.Method = SamplingMethod::Importance;
    s.Precision = 0.1;
    Engine weighing(s);
    const WeightedEstimate at16 = *RunPoint(weighing, 16).Weighted[viterbi];
    EXPECT_GT(at16.Ber, count.Low);
    EXPECT_LT(at16.Ber, count.High);

    const double bound = 4 * GaussianQ(70.7 / SigmaForSnr(20));
    const WeightedEstimate coded = *RunPoint(weighing, 20).Weighted[viterbi];
    EXPECT_GT(coded.Ber, 0.7 * bound);
    EXPECT_LT(coded.Ber, 1.3 * bound);
    s.Code = DataCode::None;
    Engine uncoded(s);
    EXPECT_GT(RunPoint(uncoded, 20).Weighted[viterbi]->Ber, 2 * bound);
}

TEST(CodedBlocks, TheEngineRefusesImportanceSamplingOnCodedDataBelowTheMergedDelay) {
    EngineSettings s;
    s.Code = DataCode::Rll89;
    s.Method = SamplingMethod::Importance;
    s.Precision = 0.1;
    EXPECT_EQ(CheckSettings(s), "");
    s.ViterbiDelay = CodedMergedDelay - 1;
    EXPECT_NE(CheckSettings(s).find("delay"), std::string::npos);
}

}  // namespace
