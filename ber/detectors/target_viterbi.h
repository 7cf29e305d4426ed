// Maximum-likelihood sequence detection on any target's trellis
// (trellis.h), up to 6 taps (32 states): the readable reference, one block
// at a time. The metric is the squared distance of a path's levels from the
// samples, in single precision, each step's metrics less their smallest so
// that they stay small; on a tie the branch from the state whose leaving bit
// is 0 wins. Each state keeps its survivor's last 64 data bits (register
// exchange), and the bit of sample k is taken from the best state's survivor
// (the first of the smallest metric) once sample k + delay is in.
#pragma once

#include "ber/detectors/detectors.h"
#include "ber/detectors/trellis.h"

#include <array>
#include <cstdint>

class TargetViterbiDetector final : public Detector {
public:
    // The survivors hold 64 bits: the decided one is at most 63 steps back.
    static constexpr int MaxDelay = 63;

    TargetViterbiDetector(const Target& target, int delay);
    void Decide(std::span<const float> samples, std::uint8_t* out) override;
    int Latency() const override { return delay_; }
    void Reset() override;

    const Trellis& Lattice() const { return trellis_; }

private:
    static constexpr int MaxStates = 1 << (MaxTargetTaps - 1);
    Trellis trellis_;
    int delay_;
    std::array<float, MaxStates> metric_{};
    std::array<std::uint64_t, MaxStates> survivor_{};
};
