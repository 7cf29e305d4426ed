// The eye diagram: fresh frames of the scope's channel, each cut into the
// two-bit stretches centred on its 64 bit instants, laid on top of each other
// as a density map that counts how often the signal passed through each cell
// of time and value. It makes its frames in a ChannelFrame of its own, from
// generators of its own, so it may run on any thread: it shares nothing with
// the scope but the constant fault tables.
#pragma once

#include "channel/channel.h"

#include <cstdint>
#include <vector>

// The map's columns run from one bit period before the bit instant to one
// after, EyeSubsamples columns to a sample, the signal drawn straight between
// its samples; column EyeCentreColumn is the bit instant itself. Its rows
// hold the values -160 to +160, one display unit each, a value rounded to
// the nearest.
inline constexpr int EyeSubsamples = 8;
inline constexpr int EyeCentreColumn = SamplesPerBit * EyeSubsamples;
inline constexpr int EyeColumns = 2 * EyeCentreColumn + 1;
inline constexpr int EyeMaxValue = 160;
inline constexpr int EyeRows = 2 * EyeMaxValue + 1;

// The time of a column in bit periods after the bit instant, and the value
// of a row.
constexpr double EyeColumnTime(int column) {
    return double(column - EyeCentreColumn) / (SamplesPerBit * EyeSubsamples);
}
constexpr int EyeRowValue(int row) { return row - EyeMaxValue; }

// What the eye shows: the channel the scope shows.
struct EyeChannel {
    double NoiseSigma = DefaultNoiseSigma;
    ChannelFault Fault = ChannelFault::Clean;

    bool operator==(const EyeChannel&) const = default;
};

class EyeDiagram {
public:
    // Frames of `channel`, from a bit generator seeded with bitSeed and a
    // noise generator whose state starts at noiseState.
    EyeDiagram(const EyeChannel& channel, std::uint32_t bitSeed, std::uint32_t noiseState);

    // Makes `frames` new frames and adds their stretches to the map.
    void AddFrames(int frames);
    // Empties the map; the generators carry on.
    void Clear();
    // Empties the map, and the frames to come are of `channel`.
    void Restart(const EyeChannel& channel);

    const EyeChannel& Channel() const { return channel_; }
    // The bits whose stretches the map holds.
    std::uint64_t Bits() const { return bits_; }
    // The stretches that passed through a cell; the cells column by column.
    std::uint64_t Count(int column, int row) const { return counts_[column * EyeRows + row]; }
    const std::vector<std::uint64_t>& Counts() const { return counts_; }
    // The column where the scope samples: the bit instant, or a sampling
    // phase later.
    int SamplingColumn() const;

private:
    void AddStretch(int instant);

    EyeChannel channel_;
    float pulses_[FrameSamples];
    ChannelFrame frame_{};
    std::uint64_t bits_ = 0;
    std::vector<std::uint64_t> counts_;
};
