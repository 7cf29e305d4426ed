// Maximum-likelihood sequence detection on any target's trellis
// (trellis.h), up to 6 taps (32 states): the readable reference, one block
// at a time. The metric is the squared distance of a path's levels from the
// samples, in single precision; on a tie the branch from the state whose
// leaving bit is 0 wins. Each step keeps, for every state, which branch won
// (a bit a state), and the bits are decided a word of 32 samples at a time
// (words counted from the block's first sample): at the end of each word,
// the metrics less their smallest, a trace back from the best state (the
// first of the smallest metric) along the kept branches decides the bit of
// every sample k whose k + delay lies in that word, so each bit is traced
// back from delay to delay + 31 steps after its sample. Bits before the
// first sample are 0.
//
// Deciding a word at a time is what lets the vector lanes (target_lanes.h)
// look for the best state and subtract the smallest metric once a word
// rather than every step, and keep one bit a state a step in place of a
// survivor of 64 bits: the delay still bounds the depth of every trace from
// below, so a delay long enough for deciding every step is long enough here.
#pragma once

#include "ber/detectors/detectors.h"
#include "ber/detectors/trellis.h"

#include <array>
#include <cstdint>

class TargetViterbiDetector final : public Detector {
public:
    // The kept branches reach 128 steps back: a word and at most 63 more.
    static constexpr int MaxDelay = 63;
    static constexpr int WordSteps = 32;

    TargetViterbiDetector(const Target& target, int delay);
    // Whole words: samples.size() a multiple of WordSteps.
    void Decide(std::span<const float> samples, std::uint8_t* out) override;
    int Latency() const override { return delay_; }
    void Reset() override;

    const Trellis& Lattice() const { return trellis_; }

private:
    static constexpr int MaxStates = 1 << (MaxTargetTaps - 1);
    static constexpr int History = 128;
    Trellis trellis_;
    int delay_;
    std::array<float, MaxStates> metric_{};
    // Step k's branches, bit s set where state s's survivor came from the
    // state whose leaving bit is 1; at k mod History.
    std::array<std::uint32_t, History> branches_{};
    std::uint32_t steps_ = 0;
};
