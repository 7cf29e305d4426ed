// The noise-predictive detectors (npml.h), plain and data-dependent, on a
// bundle of blocks side by side, one block to a vector lane, in the lane
// layout of lane_kernels.h: lane by lane, exactly the decisions of
// NpmlDetector, the same float operations in the same order, tie rule,
// normalisation and best state.
//
// Two things are done once where the reference does them for each branch,
// each giving the same bits: y less a level is computed once for each
// distinct level of the trellis (and not at all for a level of 0); and the
// plain form, whose one filter serves every branch, predicts once for each
// state left, so that a step costs a prediction a state and a subtraction,
// a square and an add a branch. Its Mean (0), Scale (1) and Offset (0) are
// left out: 0 + x, x * 1 and x + 0 are x, up to the sign of a zero, which a
// squared error does not keep. The survivors are kept as the targets'
// Viterbi lanes keep them (target_lanes.h): step k's bit at place k mod 64
// of two words, or, for PR4 at delays up to 32 on AVX-512, at k mod 32 of
// one; the noise histories beside them.
#pragma once

#include "ber/detectors/npml.h"
#include "ber/detectors/target_lanes.h"
#include "ber/noise/philox_lanes.h"
#include "ber/noise/simd.h"

#include <array>
#include <cstdint>

namespace lanes {

// A target's trellis and a predictor laid out for the lanes.
struct NpmlLattice {
    NpmlLattice(const Target& target, const NoisePredictor& predictor);

    int States = 0;
    int Order = 0;  // 1 to 4
    // Each branch its own filter: the data-dependent form, or a plain one
    // whose mean is not 0, which the plain form's shortcut would leave out.
    bool DataDependent = false;
    int Levels = 0;  // distinct levels
    std::array<float, 2 * MaxTargetStates> Level{};            // the distinct levels
    std::array<std::uint8_t, 2 * MaxTargetStates> LevelOf{};   // branch 2 s + b: its level's place in Level
    std::array<std::uint8_t, 2 * MaxTargetStates> DataBit{};   // branch 2 s + b's data bit
    std::array<NpmlBranch, 2 * MaxTargetStates> Branch{};      // as MakeNpmlBranches gives them
};

// The detector's state in every lane: each state's metric, its survivor as
// two words (places 0 to 31, 32 to 63), its noise estimates (newest first),
// and the steps taken.
struct NpmlState {
    alignas(64) float Metric[MaxTargetStates][MaxLanes] = {};
    alignas(64) std::uint32_t Survivor[2][MaxTargetStates][MaxLanes] = {};
    alignas(64) float History[MaxPredictorOrder][MaxTargetStates][MaxLanes] = {};
    std::uint32_t Steps = 0;
};

// The detector on `steps` samples, a multiple of WordBits, that continue
// each lane's stream: bit k of `decisions` (a bit a sample, as words) is the
// data bit that NpmlDetector with this delay (0 to 63) decides once sample k
// is in, that of sample k - delay.
void Npml(const NpmlLattice& lattice, const float* samples, int steps, NpmlState& state, int delay,
          std::uint32_t* decisions, Simd simd);

}  // namespace lanes
