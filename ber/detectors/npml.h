// Noise-predictive maximum-likelihood detection (NPML) on any target's
// trellis (trellis.h), and its data-dependent form: the readable reference,
// one block at a time.
//
// The states are the target's. Each state keeps, beside its metric and its
// survivor's data bits, the noise estimates of its survivor's last p
// samples: y - level of each branch on the path, less the mean of the
// branch's pattern (channel/noise_predictor.h). A branch's metric is the
// squared prediction error e = (y - level - mean) - sum over i of a[i]
// m[k - i], with the estimates m of the state it leaves (per-survivor
// processing), and in the data-dependent form e^2 / s^2 + ln s^2 with the
// taps a, the mean and the error's variance s^2 of the branch's pattern of
// written bits c[k], c[k - 1], c[k - 2]. The metrics are single precision,
// each step's less their smallest; on a tie the branch from the state whose
// leaving bit is 0 wins, and the bit of sample k comes from the best
// state's survivor (the first of the smallest metric, found before the
// metrics are normalised, as a vector of lanes finds it in one pass) once
// sample k + delay is in. When the predictor has order 0 its paths are
// those of the target's Viterbi detector (target_viterbi.h), which reads
// them two words at a time instead of at every step.
#pragma once

#include "ber/detectors/detectors.h"
#include "ber/detectors/trellis.h"
#include "channel/noise_predictor.h"

#include <array>
#include <cstdint>
#include <vector>

// A branch of the trellis as the noise-predictive metric sees it.
struct NpmlBranch {
    float Level = 0;       // the target's level
    float Mean = 0;        // the pattern's mean of the noise, or 0
    float Scale = 1;       // 1 / s^2, or 1 for the plain form
    float Offset = 0;      // ln s^2, or 0
    std::array<float, MaxPredictorOrder> Taps{};
};

// The trellis's branches with the predictor's filters, entry 2 s + b as the
// trellis's: the one table that the reference and the vector lanes
// (npml_lanes.h) decide on. Throws std::invalid_argument where the
// predictor does not suit the target.
std::vector<NpmlBranch> MakeNpmlBranches(const Trellis& trellis, const NoisePredictor& predictor);

class NpmlDetector final : public Detector {
public:
    // The survivors hold 64 bits: the decided one is at most 63 steps back.
    static constexpr int MaxDelay = 63;

    NpmlDetector(const Target& target, int delay, const NoisePredictor& predictor);
    void Decide(std::span<const float> samples, std::uint8_t* out) override;
    int Latency() const override { return delay_; }
    void Reset() override;

private:
    static constexpr int MaxStates = 1 << (MaxTargetTaps - 1);
    Trellis trellis_;
    int delay_;
    int order_;
    std::vector<NpmlBranch> branches_;  // 2 s + b, as the trellis's
    std::array<float, MaxStates> metric_{};
    std::array<std::uint64_t, MaxStates> survivor_{};
    std::array<std::array<float, MaxPredictorOrder>, MaxStates> history_{};  // newest first
};
