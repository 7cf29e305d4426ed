// The progress line's estimate of the time left and of how far the point
// has come.
#include "results/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The time left comes from the detector furthest from its target.
TEST(ProgressLine, EstimatesTheTimeLeftFromTheSlowestDetector) {
    EngineSettings settings;
    settings.TargetErrors = 100;
    ProgressSnapshot s{.Point = 2, .Points = 5, .SnrDb = 16, .Seconds = 2, .Bits = 1'000'000,
                       .Errors = {50, 100, 10}};
    // Viterbi needs ten times the bits so far: 9 million more at 0.5 Mb/s.
    EXPECT_EQ(ProgressLine(s, settings),
              "[2/5] 16 dB: 1M bits; sliding 50/100, threshold 100/100, viterbi 10/100; 0.5 Mb/s; "
              "left about 18.0 s");
    EXPECT_DOUBLE_EQ(EstimatePoint(s, settings).Done, 0.1);
}

// Until every detector has erred, only the bit limit bounds the point, and
// a time limit bounds it further.
TEST(ProgressLine, GivesAnUpperBoundUntilEveryDetectorHasErred) {
    EngineSettings settings;
    settings.MaxBits = 3'000'000;
    settings.Detectors = {true, false, true};
    ProgressSnapshot s{.Point = 1, .Points = 1, .SnrDb = 30, .Seconds = 1, .Bits = 1'000'000, .Errors = {5, 0, 0}};
    EXPECT_EQ(ProgressLine(s, settings),
              "[1/1] 30 dB: 1M bits; sliding 5/100, viterbi 0/100; 1.0 Mb/s; left at most 2.00 s");
    EXPECT_DOUBLE_EQ(EstimatePoint(s, settings).Done, 1.0 / 3);
    settings.MaxSeconds = 1.5;
    EXPECT_EQ(ProgressLine(s, settings),
              "[1/1] 30 dB: 1M bits; sliding 5/100, viterbi 0/100; 1.0 Mb/s; left at most 0.500 s");
    EXPECT_DOUBLE_EQ(EstimatePoint(s, settings).Done, 2.0 / 3);
}

// Under a precision the time left comes from the widest interval, its width
// falling as one over the root of the bits: from +-20 % to +-10 % takes four
// times the bits so far. While a detector is importance sampled, the line
// is about it alone.
TEST(ProgressLine, UnderAPrecisionEstimatesTheTimeLeftFromTheWidestInterval) {
    EngineSettings settings;
    settings.Method = SamplingMethod::Importance;
    settings.Precision = 0.1;
    ProgressSnapshot s{.Point = 3, .Points = 6, .SnrDb = 20, .Seconds = 2, .Bits = 4'000'000,
                       .Errors = {900, 0, 0}, .RelativeHalfWidth = {0.2, 0, 0}};
    EXPECT_EQ(ProgressLine(s, settings), "[3/6] 20 dB: 4M bits; sliding 900 errors +-20%; 2.0 Mb/s; left about 6.00 s");
    s.Biased = 2;
    s.Errors = {0, 0, 8000};
    s.RelativeHalfWidth = {0, 0, 0.2};
    EXPECT_EQ(ProgressLine(s, settings),
              "[3/6] 20 dB: viterbi by importance sampling, 4M bits, 8k errors under the bias, +-20% of +-10%; "
              "2.0 Mb/s; left about 6.00 s");
}

}  // namespace
