// Maximum-likelihood sequence detection on any target's trellis
// (trellis.h), up to 6 taps (32 states): the readable reference, one block
// at a time. The metric is the squared distance of a path's levels from the
// samples, in single precision; on a tie the branch from the state whose
// leaving bit is 0 wins. Each step keeps, for every state, which branch won
// (a bit a state). At the end of each word of 32 samples (words counted
// from the block's first sample) the metrics are left less their smallest,
// and at the end of every second word a trace back from the best state (the
// first of the smallest metric) along the kept branches decides the bit of
// every sample k whose k + delay lies in those two words, so each bit is
// traced back from delay to delay + 63 steps after its sample. Bits before
// the first sample are 0.
//
// Deciding a word at a time is what lets the vector lanes (target_lanes.h)
// look for the best state and subtract the smallest metric once a word
// rather than every step, and keep one bit a state a step in place of a
// survivor of 64 bits; tracing back two words at once spares each bit a
// share of the delay's steps, which for EPR4 were over half the trace's. The
// delay still bounds the depth of every trace from below, so a delay long
// enough for deciding every step is long enough here.
#pragma once

#include "ber/detectors/detectors.h"
#include "ber/detectors/trellis.h"

#include <array>
#include <cstdint>

class TargetViterbiDetector final : public Detector {
public:
    // The kept branches reach 128 steps back: two words and at most 63 more.
    static constexpr int MaxDelay = 63;
    static constexpr int WordSteps = 32;
    static constexpr int TraceBits = 2 * WordSteps;  // the bits a trace back decides

    TargetViterbiDetector(const Target& target, int delay);
    // Whole traces: samples.size() a multiple of TraceBits.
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
