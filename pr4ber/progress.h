// The live progress line (results/progress_line.h) on a terminal's standard
// error, redrawn in place a few times a second.
#pragma once

#include "ber/engine/engine.h"
#include "results/progress_line.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
