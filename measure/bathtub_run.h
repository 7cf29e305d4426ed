// The bathtub's worker: a thread that runs the engine at each sampling phase
// in turn and hands every finished phase to the window by a queued signal.
// The engine's own cancel and progress steer and show it.
#pragma once

#include "ber/run/bathtub.h"

#include <QMetaType>
#include <QThread>

#include <atomic>
#include <vector>

Q_DECLARE_METATYPE(BathtubPoint)

class BathtubRun : public QThread {
    Q_OBJECT

public:
    // The thread starts with start().
    BathtubRun(const EngineSettings& settings, double snrDb, std::vector<double> phases,
               QObject* parent = nullptr);
    // Stops the run and waits for the thread.
    ~BathtubRun() override;

    // Ends the run within a batch of the engine; the phases finished stay.
    void Stop() { cancel_ = true; }

    const EngineSettings& Settings() const { return settings_; }
    // The counts of the phase under way, written by the engine.
    const LiveProgress& Progress() const { return progress_; }

signals:
    // A phase, complete or cut short by Stop.
    void PhaseFinished(const BathtubPoint& point);

protected:
    void run() override;

private:
    EngineSettings settings_;
    double snrDb_;
    std::vector<double> phases_;
    std::atomic<bool> cancel_{false};
    LiveProgress progress_;
};
