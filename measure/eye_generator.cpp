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

EyePicture PictureOf(const std::vector<double>& counts, double bits, int samplingColumn) {
    EyePicture picture;
    picture.Bits = static_cast<std::uint64_t>(std::llround(bits));
    picture.LogShares = std::make_unique<QCPColorMapData>(
        EyeColumns, EyeRows, QCPRange(EyeColumnTime(0), EyeColumnTime(EyeColumns - 1)),
        QCPRange(EyeRowValue(0), EyeRowValue(EyeRows - 1)));
    QCPColorMapData& cells = *picture.LogShares;
    bits = std::max(1.0, bits);
    double densest = 1;
    int lowest = EyeRows, highest = -1;
    for (int column = 0; column < EyeColumns; ++column) {
        for (int row = 0; row < EyeRows; ++row) {
            const double count = counts[std::size_t(column) * EyeRows + row];
            densest = std::max(densest, count);
            // Decayed counts below a single stretch have faded out.
            const bool shown = count >= 0.5;
            cells.setCell(column, row, shown ? std::log10(count / bits) : std::numeric_limits<double>::quiet_NaN());
            if (shown && count >= bits * 1e-6) {
                lowest = std::min(lowest, row);
                highest = std::max(highest, row);
            }
        }
    }
    picture.Shares = QCPRange(1 / bits, std::max(densest, 2.0) / bits);
    if (highest >= 0) picture.Values = QCPRange(EyeRowValue(lowest), EyeRowValue(highest));
    picture.Measures = MeasureEye(counts, EyeColumns, EyeRows, SamplesPerBit * EyeSubsamples, samplingColumn);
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

void EyeGenerator::SetPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    wake_.notify_all();
}

bool EyeGenerator::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void EyeGenerator::SetPersistence(int pictures) {
    std::lock_guard lock(mutex_);
    persistence_ = std::max(0, pictures);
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

    // The map on show: the diagram's new counts are added to it at every
    // picture, the older ones first faded where the persistence says so.
    std::vector<double> shown(std::size_t{EyeColumns} * EyeRows, 0.0);
    double shownBits = 0;
    Clock::time_point paceStart = Clock::now(), nextPicture = paceStart;
    std::uint64_t pacedBits = 0;
    for (;;) {
        eye.AddFrames(SliceFrames);
        pacedBits += SliceFrames * FrameBits;

        const Clock::time_point now = Clock::now();
        bool ready = false;
        int persistence = 0;
        lock.lock();
        if (now >= nextPicture && !pictureWaiting_ && generation == generation_) {
            pictureWaiting_ = ready = true;
            nextPicture = now + PictureInterval;
            persistence = persistence_;
        }
        lock.unlock();
        if (ready) {
            const double keep = persistence > 0 ? std::exp(-1.0 / persistence) : 1.0;
            const std::vector<std::uint64_t>& counts = eye.Counts();
            for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = shown[i] * keep + double(counts[i]);
            shownBits = shownBits * keep + double(eye.Bits());
            eye.Clear();
            EyePicture picture = PictureOf(shown, shownBits, eye.SamplingColumn());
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
        // Paused: asleep until told otherwise, and on waking, paced afresh.
        if (paused_ && !stop_) {
            wake_.wait(lock, [&] { return stop_ || !paused_ || generation != generation_; });
            paceStart = nextPicture = Clock::now();
            pacedBits = 0;
        }
        if (stop_) return;
        if (generation != generation_) {
            generation = generation_;
            eye.Restart(channel_);
            std::fill(shown.begin(), shown.end(), 0.0);
            shownBits = 0;
            paceStart = nextPicture = Clock::now();
            pacedBits = 0;
        }
        lock.unlock();
    }
}
