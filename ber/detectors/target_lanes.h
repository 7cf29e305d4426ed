// Any target's Viterbi detector (target_viterbi.h) on a bundle of blocks
// side by side, one block to a vector lane, in the lane layout of
// lane_kernels.h: lane by lane, exactly the decisions of
// TargetViterbiDetector, the same float metrics, tie rule, normalisation and
// best state.
//
// The survivors differ in form only: where the reference shifts each
// survivor a place a step, the lanes write step k's bit at place k mod 64
// (k mod 32 where the delay is under 32, which a single word holds) and
// leave the others where they are, so that a step costs a selection of the
// predecessor's words and one bit written, not a 64-bit shift of every
// survivor. The bit that the reference finds `delay` places back lies at
// place (k - delay) mod 64.
#pragma once

#include "ber/detectors/trellis.h"
#include "ber/noise/philox_lanes.h"
#include "ber/noise/simd.h"

#include <array>
#include <cstdint>

namespace lanes {

inline constexpr int MaxTargetStates = 1 << (MaxTargetTaps - 1);

// A trellis laid out for the lanes: its distinct levels, so that a step
// computes each squared distance once, and the branches that read them.
struct TargetLattice {
    explicit TargetLattice(const Trellis& trellis);

    int States = 0;
    int Levels = 0;  // distinct levels
    std::array<float, 2 * MaxTargetStates> Level{};  // the distinct levels
    std::array<std::uint8_t, 2 * MaxTargetStates> LevelOf{};  // branch 2 s + b: its level's place in Level
    // Branch 2 s + b's data bit; where both branches into a state decide
    // the same bit (every target whose precoder leaves the oldest bit out),
    // a step writes it without looking at the comparison.
    std::array<std::uint8_t, 2 * MaxTargetStates> DataBit{};
};

// The detector's state in every lane: each state's path metric and its
// survivor as two words (places 0 to 31, 32 to 63), and the steps taken.
struct TargetViterbiState {
    alignas(64) float Metric[MaxTargetStates][MaxLanes] = {};
    alignas(64) std::uint32_t Survivor[2][MaxTargetStates][MaxLanes] = {};
    std::uint32_t Steps = 0;
};

// The detector on `steps` samples, a multiple of WordBits, that continue each
// lane's stream: bit k of `decisions` (a bit a sample, as words) is the data
// bit that TargetViterbiDetector with this delay (0 to 63) decides once
// sample k is in, that of sample k - delay.
void TargetViterbi(const TargetLattice& lattice, const float* samples, int steps, TargetViterbiState& state,
                   int delay, std::uint32_t* decisions, Simd simd);

}  // namespace lanes
