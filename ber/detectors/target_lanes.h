// Any target's Viterbi detector (target_viterbi.h) on a bundle of blocks
// side by side, one block to a vector lane, in the lane layout of
// lane_kernels.h: lane by lane, exactly the decisions of
// TargetViterbiDetector, the same float metrics, tie rule, words, best
// state and trace back.
//
// A step is an add-compare-select a state and nothing more: the comparison
// of two metrics, never negative, is made on their bits as integers (which
// order them as the floats are ordered) so that it and the selection leave
// the float units to the adds, and its outcome in every lane is kept as one
// bit a lane. The best state and the smallest metric come once a word, the
// trace back once every two.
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
    std::array<float, 2 * MaxTargetStates> BranchLevel{};  // branch 2 s + b: its level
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

// The detector's state in every lane: each state's path metric, the
// branches kept (step k's at k mod KeptSteps: bit l of entry s set where
// lane l's state s came from the state whose leaving bit is 1), and the
// steps taken.
inline constexpr int KeptSteps = 256;
struct TargetViterbiState {
    alignas(64) float Metric[MaxTargetStates][MaxLanes] = {};
    alignas(64) std::uint16_t Branches[KeptSteps][MaxTargetStates] = {};
    std::uint32_t Steps = 0;
};

// The detector on `steps` samples, a multiple of two words, that continue each
// lane's stream: bit k of `decisions` (a bit a sample, as words) is the data
// bit that TargetViterbiDetector with this delay (0 to 63) decides once
// sample k is in, that of sample k - delay.
void TargetViterbi(const TargetLattice& lattice, const float* samples, int steps, TargetViterbiState& state,
                   int delay, std::uint32_t* decisions, Simd simd);

}  // namespace lanes
