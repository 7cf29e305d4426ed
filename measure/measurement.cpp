#include "measure/measurement.h"

#include "ber/engine/cores.h"
#include "ber/run/point.h"
#include "ber/theory/theory.h"
#include "measure/background_priority.h"

#include <algorithm>
#include <exception>

int ThreadsBesideTheScope() { return std::max(1, UsableCores() - 1); }

Measurement::Measurement(QObject* parent) : QObject(parent) {}

Measurement::~Measurement() {
    cancel_ = true;
    if (thread_) thread_->wait();
}

void Measurement::Start(const RunSettings& settings) {
    if (running_) return;
    if (thread_) thread_->wait();  // ended already; Finished has come
    settings_ = settings;
    threads_ = settings.Engine.Threads > 0 ? settings.Engine.Threads : ThreadsBesideTheScope();
    {
        std::lock_guard lock(mutex_);
        points_.clear();
        failure_.clear();
        pointStarted_ = Clock::now();
    }
    ResetLive();
    cancel_ = false;
    running_ = true;
    thread_.reset(QThread::create([this] { Sweep(); }));
    // Emitted on the worker's thread; the window hears of it on its own.
    connect(thread_.get(), &QThread::finished, this, [this] {
        running_ = false;
        emit Finished();
    });
    thread_->start();
}

void Measurement::Stop() { cancel_ = true; }

void Measurement::Sweep() {
    // The engine's threads, made from this one, yield to the window's too.
    RunInBackground();
    try {
        EngineSettings engineSettings = settings_.Engine;
        engineSettings.Threads = threads_;
        Engine engine(engineSettings);
        const RunControl control{&cancel_, &live_, nullptr};
        RunSweep(engine, settings_.SnrDb, settings_.StopAtZero, control, [this](const PointResult& point) {
            std::lock_guard lock(mutex_);
            points_.push_back(point);
            if (!point.Complete()) return;  // the run ends here
            // The next point starts from nothing (the engine clears the
            // counts too, but only once it has begun).
            ResetLive();
            pointStarted_ = Clock::now();
        });
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        failure_ = e.what();
    }
}

void Measurement::ResetLive() {
    live_.Bits = 0;
    for (auto& e : live_.Errors) e = 0;
    for (auto& e : live_.Events) e = 0;
}

SweepResult Measurement::Result() const {
    SweepResult result;
    result.Settings = settings_;
    result.Threads = threads_;
    std::lock_guard lock(mutex_);
    result.Points = points_;
    result.Interrupted = !points_.empty() && !points_.back().Complete();
    return result;
}

std::optional<PointResult> Measurement::PointUnderWay() const {
    if (!running_) return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::size_t index = points_.size();
    const bool ended = !points_.empty() && !points_.back().Complete();
    if (index >= settings_.SnrDb.size() || ended || !failure_.empty()) return std::nullopt;
    PointResult point;
    point.SnrDb = settings_.SnrDb[index];
    point.Sigma = SigmaForSnr(point.SnrDb);
    point.Reason = StopReason::Interrupted;
    // The engine adds a block's bits, then its errors, then its events: read
    // the other way round, each count covers the blocks of those read before.
    for (int d = 0; d < DetectorKinds; ++d) point.Tallies[d].Events = live_.Events[d];
    for (int d = 0; d < DetectorKinds; ++d) point.Tallies[d].Errors = live_.Errors[d];
    point.Bits = live_.Bits;
    point.Seconds = std::chrono::duration<double>(Clock::now() - pointStarted_).count();
    return point;
}

std::string Measurement::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}
