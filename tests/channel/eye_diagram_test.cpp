// The eye diagram's density map, from frames of its own.
#include "channel/eye_diagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The rows of a column that any stretch passed through, by value, with their
// counts.
std::map<int, std::uint64_t> Hits(const EyeDiagram& eye, int column) {
    std::map<int, std::uint64_t> hits;
    for (int row = 0; row < EyeRows; ++row) {
        if (eye.Count(column, row) != 0) hits[EyeRowValue(row)] = eye.Count(column, row);
    }
    return hits;
}

struct LevelsCase {
    const char* name;
    ChannelFault fault;
    int offset;  // what the fault adds at the sampling instant
};

class NoiselessEye : public testing::TestWithParam<LevelsCase> {};

TEST_P(NoiselessEye, HoldsOnlyTheThreeLevelsAtTheSamplingInstant) {
    // The eye builds its own pulse table and frames: the scope's are left as
    // they are, here an empty table and a frame that must stay untouched.
    const std::vector<float> pulses(std::begin(PulseTable), std::end(PulseTable));
    const ChannelFrame scope = ScopeFrame;
    std::fill(std::begin(PulseTable), std::end(PulseTable), 0.0f);
    std::fill(std::begin(Waveform), std::end(Waveform), 7.0f);

    const int offset = GetParam().offset;
    EyeDiagram eye({.NoiseSigma = 0, .Fault = GetParam().fault}, 12345, 0);
    eye.AddFrames(200);
    ASSERT_EQ(eye.Bits(), 200u * FrameBits);
    EXPECT_EQ(eye.SamplingColumn(), EyeCentreColumn);

    const std::map<int, std::uint64_t> hits = Hits(eye, eye.SamplingColumn());
    std::vector<int> levels;
    for (const auto& [value, count] : hits) levels.push_back(value);
    EXPECT_EQ(levels, (std::vector<int>{-100 + offset, offset, 100 + offset}));
    // A data 0 is the middle level, a data 1 either outer one.
    const double bits = double(eye.Bits());
    EXPECT_NEAR(hits.at(offset) / bits, 0.5, 0.05);
    EXPECT_NEAR(hits.at(-100 + offset) / bits, 0.25, 0.05);

    // Every stretch passes through every column once.
    for (int column : {0, 3, EyeCentreColumn + 5, EyeColumns - 1}) {
        std::uint64_t total = 0;
        for (const auto& [value, count] : Hits(eye, column)) total += count;
        EXPECT_EQ(total, eye.Bits()) << "column " << column;
    }
    EXPECT_EQ(Waveform[100], 7.0f);
    std::copy(pulses.begin(), pulses.end(), PulseTable);
    ScopeFrame = scope;
}

INSTANTIATE_TEST_SUITE_P(Eye, NoiselessEye,
                         testing::Values(LevelsCase{"Clean", ChannelFault::Clean, 0},
                                         LevelsCase{"DcOffset", ChannelFault::DcOffset, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Eye, TheSpreadAtTheSamplingInstantIsTheNoiseDeviation) {
    constexpr double Sigma = 10.0;  // 20 dB
    EyeDiagram eye({.NoiseSigma = Sigma, .Fault = ChannelFault::Clean}, 99, 0);
    eye.AddFrames(200);
    // The levels lie 100 apart, ten deviations: each value belongs to the
    // level nearest to it.
    double squares = 0;
    for (const auto& [value, count] : Hits(eye, eye.SamplingColumn())) {
        const double level = 100.0 * std::round(value / 100.0);
        squares += count * (value - level) * (value - level);
    }
    // Rounding to whole rows adds 1/12 to the variance.
    const double spread = std::sqrt(squares / double(eye.Bits()) - 1.0 / 12);
    EXPECT_NEAR(spread, Sigma, 0.05 * Sigma);
}

TEST(Eye, ALateSamplingPhaseSamplesAQuarterBitAfterTheBitInstant) {
    EyeDiagram eye({.NoiseSigma = 0, .Fault = ChannelFault::SamplingPhase}, 5, 0);
    EXPECT_EQ(EyeColumnTime(eye.SamplingColumn()), 0.25);
    // The waveform itself is the clean one: only where it is sampled moves.
    eye.AddFrames(20);
    EXPECT_EQ(Hits(eye, EyeCentreColumn).size(), 3u);
    EXPECT_GT(Hits(eye, eye.SamplingColumn()).size(), 3u);
}

TEST(Eye, ClearEmptiesTheMapAndTheFramesGoOnFresh) {
    EyeDiagram eye({.NoiseSigma = 10, .Fault = ChannelFault::Clean}, 5, 0);
    eye.AddFrames(3);
    const std::vector<std::uint64_t> first = eye.Counts();
    eye.Clear();
    EXPECT_EQ(eye.Bits(), 0u);
    EXPECT_TRUE(std::all_of(eye.Counts().begin(), eye.Counts().end(), [](auto c) { return c == 0; }));
    eye.AddFrames(3);
    EXPECT_NE(eye.Counts(), first);
}

}  // namespace
