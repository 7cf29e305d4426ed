// A bundle: several blocks of a point simulated side by side, one to a
// vector lane (4 to 16 of them, ber/detectors/lane_kernels.h), so that the sliding
// window's and the Viterbi detector's chains, serial within a block, run a
// vector of blocks a step. Each block comes out exactly as BlockSimulator
// (ber/blocks/block.h), the readable reference, makes it: the same samples, the
// same decision for every bit, the same counts, events and margins.
//
// A pass at a time, every lane's samples are made (on the clean channel,
// PR4's or another target's, straight in the lanes, the noise as well; with
// faults, the Lorentzian channel or the code, by each block's own
// BlockSource, then laid into the lanes), and the chosen detectors decide them, a bit to a word
// (another target's Viterbi detector in ber/detectors/target_lanes.h, the
// noise-predictive ones in ber/detectors/npml_lanes.h); the margins of the pass
// are taken while its samples are still in the caches. Once the bundle's
// last pass is decided, each block's errors are counted.
#pragma once

#include "ber/blocks/block.h"
#include "ber/detectors/lane_kernels.h"
#include "ber/detectors/npml_lanes.h"
#include "ber/detectors/target_lanes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class BundleSimulator {
public:
    BundleSimulator(const PointPlan& plan, Simd simd = BestSimd());

    // The most blocks a bundle holds.
    int Lanes() const { return lanes_; }

    // Simulates the blocks, at most Lanes() of them, side by side:
    // tallies[b] is what BlockSimulator::Run(blocks[b], countedBits[b],
    // detail) returns, and `detail` gains what those calls would add.
    void Run(std::span<const std::uint64_t> blocks, std::span<const int> countedBits, std::span<BlockTally> tallies,
             ErrorDetail* detail = nullptr);

    // A detector's decisions for block `lane` of the last bundle: decision p
    // is the data bit that it decided for position p (as
    // BlockSimulator::Decisions gives them).
    std::vector<std::uint8_t> Decisions(DetectorKind kind, int lane) const;

private:
    // Samples per pass: a noise chunk.
    static constexpr int Pass = NoiseChunk;
    static constexpr int Words = BlockSamples / lanes::WordBits;  // a lane's words of a block

    // The sent bits of every lane, and its samples pass by pass.
    void DrawBits();
    void MakeSamples(int start);
    void Decide(int start, bool record);
    void TakeMargins(int start, ErrorDetail& detail);
    void CountErrors(std::span<BlockTally> tallies, ErrorDetail* detail);
    // Element (w, l) of a lane array.
    std::size_t At(int w) const { return static_cast<std::size_t>(w) * static_cast<std::size_t>(lanes_); }
    // How far a detector's decision words lie behind the places they decide.
    int Offset(int d) const;

    PointPlan plan_;
    Simd simd_;
    int lanes_;
    // The ideal channel without faults or code (of PR4, or of another target
    // whose precoder the lanes have): the bits and samples are made in the
    // lanes.
    bool clean_;
    int depth_;   // PR4's Viterbi detector's decision depth in its trellis
    std::vector<std::uint64_t> blocks_;  // every lane's; idle lanes repeat the first block
    std::vector<std::uint32_t> counted_;  // every lane's counted bits; 0 in idle lanes
    int active_ = 0;
    std::vector<std::unique_ptr<BlockSource>> sources_;  // a lane's, where the samples are not clean
    std::vector<float> laneSamples_;  // one lane's pass, from its source
    std::vector<std::uint32_t> data_, precoded_;  // every lane's sent bits
    std::vector<float> samples_;  // the pass's
    lanes::SlidingState sliding_;
    lanes::ViterbiState viterbi_;
    std::array<std::vector<std::uint32_t>, DetectorKinds> decided_;  // every lane's decisions, a word more
    std::vector<std::int32_t> comparisons_;  // the Viterbi detector's of the pass, for its margins
    std::vector<std::uint64_t> flags_;  // the margins to look at one by one
    std::vector<std::uint32_t> errors_, rows_;
    // Where the target is not PR4: its trellis in the lanes' layout, and its
    // detector's state.
    std::unique_ptr<lanes::TargetLattice> lattice_;
    std::unique_ptr<lanes::TargetViterbiState> target_;
    // The noise-predictive detectors that run: their trellis and predictor
    // in the lanes' layout, and their state.
    std::array<std::unique_ptr<lanes::NpmlLattice>, DetectorKinds> npmlLattice_;
    std::array<std::unique_ptr<lanes::NpmlState>, DetectorKinds> npml_;
};
