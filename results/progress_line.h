// The progress line of a point in work: the point, its bits so far, each
// detector's errors against the target (or its interval against the
// precision), the rate and an estimate of the time left. While a detector is
// importance sampled, the line is about it alone, and its time counts from
// its start. pr4ber draws it on a terminal; the windows show it under their
// bars.
#pragma once

#include "ber/engine/engine.h"

#include <array>
#include <cstdint>
#include <string>

struct ProgressSnapshot {
    int Point = 0;   // counted from 1
    int Points = 0;
    double SnrDb = 0;
    double Seconds = 0;  // since the point began
    std::uint64_t Bits = 0;
    std::array<std::uint64_t, DetectorKinds> Errors{};
    std::array<double, DetectorKinds> RelativeHalfWidth{};  // as LiveProgress has them
    int Biased = -1;
};

// How far a point has come, from its counts so far.
struct PointEstimate {
    bool Known = false;        // false before the first bit: nothing to go by
    double BitsPerSecond = 0;
    double SecondsLeft = 0;    // until the slowest detector's target, the bit or the time limit
    bool UpperBound = false;   // SecondsLeft is at most so long, not about: some detector has not
                               // erred yet, or the time limit comes first
    double Done = 0;           // the fraction of the point behind it, 0 to 1
};
PointEstimate EstimatePoint(const ProgressSnapshot& snapshot, const EngineSettings& settings);

// The line, without any terminal control.
std::string ProgressLine(const ProgressSnapshot& snapshot, const EngineSettings& settings);
