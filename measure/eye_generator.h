// The eye diagram's worker: a thread, below the window's in priority, that
// makes fresh frames of the channel, adds them to the density map at a steady
// pace, and at most ten times a second hands the window a picture of the map
// ready to show, by a queued signal.
#pragma once

#include "channel/eye_diagram.h"
#include "measure/eye_measures.h"

#include <QThread>
#include <qcustomplot.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The map as the window shows it, and which start of the map it belongs to.
struct EyePicture {
    std::uint64_t Generation = 0;
    std::uint64_t Bits = 0;
    // Each cell's share of the bits, from a single stretch through a cell,
    // 1 / Bits, to the densest cell; and the cells' logarithms (base 10) of
    // their shares, not a number where no stretch passed, over time in bits
    // and value in display units.
    QCPRange Shares;
    std::unique_ptr<QCPColorMapData> LogShares;
    // The values through which at least a millionth of the bits passed, for
    // a vertical scale that follows the signal.
    QCPRange Values;
    // The eye's measurements at the sampling instant.
    EyeMeasures Measures;
};

// The picture of a map: its cells' counts column by column (EyeRows to a
// column), of `bits` bits, sampled at `samplingColumn`.
EyePicture PictureOf(const std::vector<double>& counts, double bits, int samplingColumn);

class EyeGenerator : public QThread {
    Q_OBJECT

public:
    // The pace: enough bits a second for a full picture within a second,
    // about a fifth of one core here, when the machine has it to spare; and
    // the least time between pictures.
    static constexpr int BitsPerSecond = 1 << 18;
    static constexpr std::chrono::milliseconds PictureInterval{100};

    // Frames of `channel` from generators seeded with bitSeed and
    // noiseState; the thread starts with start().
    EyeGenerator(const EyeChannel& channel, std::uint32_t bitSeed, std::uint32_t noiseState,
                 QObject* parent = nullptr);
    // Stops the thread and waits for it.
    ~EyeGenerator() override;

    // Empties the map and goes on with frames of `channel`; the pictures of
    // this start carry the generation returned.
    std::uint64_t Restart(const EyeChannel& channel);

    // The newest picture, once PictureReady has been signalled: the thread
    // makes the next only after this one is taken.
    EyePicture TakePicture();

    // Paused, the thread sleeps until it is resumed (or restarted, stopped):
    // no frames, no pictures.
    void SetPaused(bool paused);
    bool Paused() const;
    // How long a stretch stays in the map: for ever (0), or fading to 1/e
    // of its weight over `pictures` pictures (a tenth of a second each).
    void SetPersistence(int pictures);

signals:
    void PictureReady();

protected:
    void run() override;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    EyeChannel channel_;
    std::uint32_t bitSeed_, noiseState_;
    std::uint64_t generation_ = 1;
    bool stop_ = false;
    EyePicture picture_;
    bool pictureWaiting_ = false;
    bool paused_ = false;
    int persistence_ = 0;
};
