#include "measure/bathtub_run.h"

#include "measure/background_priority.h"

BathtubRun::BathtubRun(const EngineSettings& settings, double snrDb, std::vector<double> phases,
                       QObject* parent)
    : QThread(parent), settings_(settings), snrDb_(snrDb), phases_(std::move(phases)) {
    qRegisterMetaType<BathtubPoint>();
}

BathtubRun::~BathtubRun() {
    Stop();
    wait();
}

void BathtubRun::run() {
    // The engine's threads, started from this one, inherit its priority.
    RunInBackground();
    RunBathtub(settings_, snrDb_, phases_, {.Cancel = &cancel_, .Progress = &progress_},
               [this](const BathtubPoint& point) { emit PhaseFinished(point); });
}
