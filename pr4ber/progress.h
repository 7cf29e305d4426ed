// The live progress line on a terminal's standard error: the point in work,
// its bits so far, each detector's errors against the target (or its
// interval against the precision), the rate and an estimate of the time
// left, redrawn in place a few times a second. While a detector is importance
// sampled, the line is about it alone, and its time counts from its start.
#pragma once

#include "ber/engine.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

// Draws ProgressLine from `live` on a thread of its own while a point is in
// work; clears it when the point ends, so that the table's rows, which may
// go to the same terminal, never run into it.
class ProgressDisplay {
public:
    ProgressDisplay(const EngineSettings& settings, int points, const LiveProgress& live, int fd);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void StartPoint(int index, double snrDb);  // index counted from 0
    void EndPoint();

private:
    void Draw();
    void Clear();

    EngineSettings settings_;
    int points_;
    const LiveProgress& live_;
    int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool active_ = false;
    bool drawn_ = false;
    int index_ = 0;
    double snrDb_ = 0;
    int biased_ = -1;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};
