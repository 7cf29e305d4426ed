#include "measure/eye_generator.h"

#include "measure/background_priority.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

// Frames between looks at the clock and the requests: about 4 ms of work.
constexpr int SliceFrames = 16;

// A thread that fell further behind its pace than this (a busy machine) does
// not race to catch up.
constexpr std::chrono::seconds MaxArrears{1};

}  // namespace

EyePicture PictureOf(const EyeDiagram& eye) {
    EyePicture picture;
    picture.Bits = eye.Bits();
    picture.LogShares = std::make_unique<QCPColorMapData>(
        EyeColumns, EyeRows, QCPRange(EyeColumnTime(0), EyeColumnTime(EyeColumns - 1)),
        QCPRange(EyeRowValue(0), EyeRowValue(EyeRows - 1)));
    QCPColorMapData& cells = *picture.LogShares;
    const double bits = std::max(1.0, double(eye.Bits()));
    std::uint64_t densest = 1;
    for (int column = 0; column < EyeColumns; ++column) {
        for (int row = 0; row < EyeRows; ++row) {
            const std::uint64_t count = eye.Count(column, row);
            densest = std::max(densest, count);
            cells.setCell(column, row,
                          count ? std::log10(double(count) / bits) : std::numeric_limits<double>::quiet_NaN());
        }
    }
    picture.Shares = QCPRange(1 / bits, std::max(double(densest), 2.0) / bits);
    return picture;
}

EyeGenerator::EyeGenerator(const EyeChannel& channel, std::uint32_t bitSeed,
                           std::uint32_t noiseState, QObject* parent)
    : QThread(parent), channel_(channel), bitSeed_(bitSeed), noiseState_(noiseState) {}

EyeGenerator::~EyeGenerator() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    wait();
}

std::uint64_t EyeGenerator::Restart(const EyeChannel& channel) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        channel_ = channel;
        generation = ++generation_;
    }
    wake_.notify_all();
    return generation;
}

EyePicture EyeGenerator::TakePicture() {
    std::lock_guard lock(mutex_);
    pictureWaiting_ = false;
    return std::move(picture_);
}

void EyeGenerator::run() {
    RunInBackground();
    std::unique_lock lock(mutex_);
    EyeDiagram eye(channel_, bitSeed_, noiseState_);
    std::uint64_t generation = generation_;
    lock.unlock();

    Clock::time_point paceStart = Clock::now(), nextPicture = paceStart;
    std::uint64_t pacedBits = 0;
    for (;;) {
        eye.AddFrames(SliceFrames);
        pacedBits += SliceFrames * FrameBits;

        const Clock::time_point now = Clock::now();
        bool ready = false;
        lock.lock();
        if (now >= nextPicture && !pictureWaiting_ && generation == generation_) {
            pictureWaiting_ = ready = true;
            nextPicture = now + PictureInterval;
        }
        lock.unlock();
        if (ready) {
            EyePicture picture = PictureOf(eye);
            picture.Generation = generation;
            lock.lock();
            picture_ = std::move(picture);
            lock.unlock();
            emit PictureReady();
        }

        if (now - paceStart - std::chrono::duration<double>(double(pacedBits) / BitsPerSecond) >
            MaxArrears) {
            paceStart = now;
            pacedBits = 0;
        }
        const auto due = paceStart + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(double(pacedBits) / BitsPerSecond));
        lock.lock();
        wake_.wait_until(lock, due, [&] { return stop_ || generation != generation_; });
        if (stop_) return;
        if (generation != generation_) {
            generation = generation_;
            eye.Restart(channel_);
            paceStart = nextPicture = Clock::now();
            pacedBits = 0;
        }
        lock.unlock();
    }
}
