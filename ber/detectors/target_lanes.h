// Any target's Viterbi detector (target_viterbi.h) on a bundle of blocks
// side by side, one block to a vector lane, in the lane layout of
// lane_kernels.h: lane by lane, exactly the decisions of
// TargetViterbiDetector, the same float metrics, tie rule, normalisation and
// best state.
//
// The survivors differ in form only: where the reference shifts each
// survivor a place a step, the lanes write step k's bit at place k mod 64
// (on AVX2 and AVX-512, k mod 32 where the delay is under 32, which a single
// word holds) and leave the others where they are, so that a step costs a
// selection of the predecessor's words and one bit written, not a 64-bit
// shift of every survivor. The bit that the reference finds `delay`
// places back lies at place (k - delay) mod 64 (or 32).
#pragma once

#include "ber/detectors/trellis.h"
#include "ber/noise/philox_lanes.h"
#include "ber/noise/simd.h"

#include <array>
#include <cstdint>

namespace lanes {

inline constexpr int MaxTargetStates = 1 << (MaxTargetTaps - 1);

// A target laid out for the lanes: its trellis's distinct levels, so that a
// step computes each squared distance once, and the branches that read
// them; and its ideal channel's levels.
struct TargetLattice {
    explicit TargetLattice(const Target& target);

    int Memory = 0;
    unsigned Precoder = 0;
    int States = 0;
    int Levels = 0;  // distinct levels
    std::array<float, 2 * MaxTargetStates> Level{};  // the distinct levels
    std::array<std::uint8_t, 2 * MaxTargetStates> LevelOf{};  // branch 2 s + b: its level's place in Level
    // Branch 2 s + b's data bit; where both branches into a state decide
    // the same bit (every target whose precoder leaves the oldest bit out),
    // a step writes it without looking at the comparison.
    std::array<std::uint8_t, 2 * MaxTargetStates> DataBit{};
    // The noiseless sample of written bits c[k] (in bit 0) ... c[k - m] (in
    // bit m), as TargetLevels (ber/sources/target_channel.h) makes it.
    std::array<float, 2 * MaxTargetStates> Written{};
};

// Whether TargetPrecode has the target's precoder: none, 1/(1 xor D) or
// 1/(1 xor D^2), which every fixed and designed target has.
bool PrecodesInLanes(const Target& target);

// The target's precoder (PrecodeFor) from the zero state, on `words` words
// of every lane.
void TargetPrecode(const TargetLattice& lattice, const std::uint32_t* data, std::uint32_t* precoded, int words,
                   Simd simd);

// The target's ideal channel: adds to the noise of samples first ...
// first + steps - 1, `first` and `steps` multiples of WordBits, the levels of
// every lane's written bits, the bits before the block taken as 0.
void TargetChannel(const TargetLattice& lattice, const std::uint32_t* precoded, int first, int steps,
                   float* samples, Simd simd);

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
