// A sweep of the error-rate engine run off the window's thread, for a window
// to show while it grows: the points finished so far and the point under way
// can be read at any time from the window's thread. Stop answers within the
// blocks in work, and the destructor stops the run and waits for it, so that
// no thread outlives its window.
#pragma once

#include "ber/engine/engine.h"
#include "results/sweep_result.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The engine's threads for a run beside the scope: one core fewer than the
// program may run on, so that the scope's 50 ms tick keeps a core; at least one.
int ThreadsBesideTheScope();

class Measurement : public QObject {
    Q_OBJECT

public:
    explicit Measurement(QObject* parent = nullptr);
    ~Measurement() override;

    // Starts a sweep of settings that have passed CheckRunSettings, unless one
    // is running. Threads 0 stands for ThreadsBesideTheScope().
    void Start(const RunSettings& settings);
    // Asks the run to stop and returns at once; Finished follows when it has.
    void Stop();
    // From Start until Finished is emitted.
    bool Running() const { return running_; }

    // The run so far: its settings, the threads it runs on and the points
    // finished, the last of them cut short (and the result marked
    // interrupted) when the run was stopped.
    SweepResult Result() const;
    // While a point runs, its counts so far, its time since it began, and
    // the reason Interrupted, as any point that has not ended.
    std::optional<PointResult> PointUnderWay() const;
    // Why the run failed (the engine threw), or empty.
    std::string Failure() const;
    // The engine's own counts of the point in work, block by block.
    const LiveProgress& Live() const { return live_; }

signals:
    // The run has ended: every point done, stopped, or failed.
    void Finished();

private:
    using Clock = std::chrono::steady_clock;

    void Sweep();  // on the worker thread
    void ResetLive();

    RunSettings settings_;
    int threads_ = 1;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    LiveProgress live_;
    std::unique_ptr<QThread> thread_;

    mutable std::mutex mutex_;  // guards what follows
    std::vector<PointResult> points_;
    Clock::time_point pointStarted_;
    std::string failure_;
};
