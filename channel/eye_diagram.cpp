#include "channel/eye_diagram.h"

#include <algorithm>

EyeDiagram::EyeDiagram(const EyeChannel& channel, std::uint32_t bitSeed, std::uint32_t noiseState)
    : channel_(channel), counts_(std::size_t{EyeColumns} * EyeRows, 0) {
    BuildPulseTable(pulses_);
    SeedBitGenerator(frame_.BitGeneratorState, bitSeed);
    frame_.NoiseGeneratorState = noiseState;
}

void EyeDiagram::AddFrames(int frames) {
    for (int f = 0; f < frames; ++f) {
        SynthesizeFrame(frame_, pulses_, channel_.NoiseSigma, channel_.Fault);
        // The frame is one period of an endless loop, so every bit instant
        // has its whole stretch, across the wrap too.
        for (int m = 0; m < FrameBits; ++m) AddStretch(m * SamplesPerBit);
        bits_ += FrameBits;
    }
}

void EyeDiagram::Clear() {
    std::fill(counts_.begin(), counts_.end(), 0);
    bits_ = 0;
}

void EyeDiagram::Restart(const EyeChannel& channel) {
    channel_ = channel;
    Clear();
}

int EyeDiagram::SamplingColumn() const {
    return EyeCentreColumn + SamplingLagSamples(channel_.Fault) * EyeSubsamples;
}

void EyeDiagram::AddStretch(int instant) {
    const float* w = frame_.Waveform;
    const auto at = [&](int s) { return w[(instant + s + FrameSamples) % FrameSamples]; };
    // Rounded to the nearest row: the values lie within +-158, so the sum is
    // positive and truncation is the floor.
    const auto add = [this](int column, float v) {
        ++counts_[column * EyeRows + static_cast<int>(v + (EyeMaxValue + 0.5f))];
    };
    int column = 0;
    float from = at(-SamplesPerBit);
    for (int s = -SamplesPerBit; s < SamplesPerBit; ++s) {
        const float to = at(s + 1);
        for (int k = 0; k < EyeSubsamples; ++k) add(column++, from + (to - from) * k / EyeSubsamples);
        from = to;
    }
    add(column, from);
}
