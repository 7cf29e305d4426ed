// The margins of the decisions: by how much each counted bit escaped being
// decided otherwise, for the two detectors that decide by a distance. A
// noiseless channel gives margins of 1 or more; a margin below 0 marks a
// decision that went wrong.
//
// - Viterbi: the sequenced amplitude margin (after Perkins and Keirn, IEEE
//   Trans. Magn. 1995), in the detector's own integer metric. At every step
//   the add-compare-select of the state that the sent sequence passes
//   through weighs the path arriving along the sent branch against the one
//   arriving along the other branch; the margin is the second's metric less
//   the first's, in units of the minimum squared distance d^2min = 2 * 100^2.
//   It is below 0 exactly where that comparison dropped the path through the
//   sent states (a tie counts as lost where the comparison kept the other
//   branch), which every error event does once, where its wrong path joins
//   the sent states again. Outside error events the decided path is the
//   sent one, and these are the margins of the comparisons it passes
//   through; inside one, the decided path runs through other states, whose
//   comparisons it won by definition and which say nothing about the sent
//   path. Each step's two comparisons follow from the state of its trellis
//   before the step (the difference of the two path metrics) and the
//   sample, so the margins need no traceback.
// - Fixed threshold: the distance of the sample from the nearer decision
//   boundary, +-50, in units of 50, negative where the decision is wrong;
//   in the Viterbi detector's fixed point, so both are whole numbers of
//   steps.
//
// A histogram of every bit's margin would cost more than a detector, so a
// tally keeps the whole distribution from a sample of the bits, and every
// bit only where it matters: the margins below a tail level (the Viterbi
// detector's lower tail, from which its error rate is predicted; the
// threshold's wrong decisions), and the smallest.
#pragma once

#include "ber/noise/simd.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// Histogram bins: MarginBinsPerUnit to a unit of margin, from
// MarginFirstEdge to MarginLastEdge, and one more at each end for the
// margins beyond.
inline constexpr int MarginBinsPerUnit = 100;
inline constexpr int MarginFirstEdge = -1;
inline constexpr int MarginLastEdge = 3;
inline constexpr int MarginBins = (MarginLastEdge - MarginFirstEdge) * MarginBinsPerUnit + 2;
// One bit in this many, at the counted bits' offsets 0, MarginSampleStride,
// ..., goes into the sample histogram.
inline constexpr int MarginSampleStride = 1024;
// The smallest margins kept, with their places.
inline constexpr int SmallestMarginsKept = 100;

// A detector's margins in whole steps, 2^BinShift steps a bin; the tail
// histogram holds every margin below TailSteps.
struct MarginScale {
    int BinShift = 0;
    std::int32_t TailSteps = 0;

    friend bool operator==(const MarginScale&, const MarginScale&) = default;
    constexpr std::int32_t StepsPerUnit() const { return MarginBinsPerUnit << BinShift; }
    constexpr double Units(std::int32_t steps) const {
        return static_cast<double>(steps) / StepsPerUnit();
    }
    // A margin's bin: 0 below MarginFirstEdge, MarginBins - 1 at or above
    // MarginLastEdge; bin b >= 1 holds [MarginBinEdge(b), MarginBinEdge(b + 1)).
    constexpr int Bin(std::int32_t steps) const {
        const int bin = (steps >> BinShift) - MarginFirstEdge * MarginBinsPerUnit + 1;
        return bin < 0 ? 0 : bin > MarginBins - 1 ? MarginBins - 1 : bin;
    }
};

// The Viterbi detector's steps are its metric's (ViterbiDetector::
// MinDistanceMetric to d^2min); its tail is set for each point
// (ViterbiMarginScale). The threshold's steps are 1/1024 display unit,
// 50 * 1024 to a unit; its tail holds the wrong decisions.
inline constexpr MarginScale ThresholdMarginScale{9, 0};

// The Viterbi detector's scale at noise sigma. Its tail reaches up to three
// standard deviations of a minimum-distance margin's noise, 2 sigma / d_min
// = sigma / 70.7 of d^2min, below the noiseless 1, so that about the lowest
// 0.3 % of the margins fall into it at any SNR (at 14 dB a tail up to half
// d^2min would hold 6 %, and cost a tenth of the engine's time); at most to
// half d^2min, where they are still plentiful at 20 dB, and at least to 0.1.
// Rounded down to a bin's edge.
MarginScale ViterbiMarginScale(double sigma);

// The lower edge of bin b >= 1, in units.
double MarginBinEdge(int bin);

// A margin and the bit it belongs to, so that the block can be run again.
struct MarginAt {
    std::int32_t Steps = 0;
    std::uint64_t Block = 0;
    std::uint32_t Offset = 0;  // among the block's counted bits

    // By margin, then by place: a total order, so that the smallest are the
    // same however the bits were shared out.
    friend bool operator<(const MarginAt& a, const MarginAt& b) {
        if (a.Steps != b.Steps) return a.Steps < b.Steps;
        if (a.Block != b.Block) return a.Block < b.Block;
        return a.Offset < b.Offset;
    }
    friend bool operator==(const MarginAt&, const MarginAt&) = default;
};

// One detector's margins at one point.
struct MarginTally {
    MarginScale Scale;
    std::uint64_t Bits = 0;                        // margins taken, one a counted bit
    std::uint64_t BelowZero = 0;                   // of them, below 0
    std::array<std::uint64_t, MarginBins> Tail{};  // every margin below Scale.TailSteps
    std::uint64_t SampledBits = 0;
    std::array<std::uint64_t, MarginBins> Sample{};  // the sampled bits' margins
    // No margin at or above this can be among the smallest: the engine sets
    // it from the batches before, whose margins come first (not a count).
    std::int32_t SmallestBound = std::numeric_limits<std::int32_t>::max();

    // Below this a margin must be looked at (Take): it lies in the tail
    // (which holds every margin below 0), or among the smallest so far.
    std::int32_t Limit() const;
    // The largest of the smallest margins, once there are
    // SmallestMarginsKept of them; no bound before.
    std::int32_t SmallestTop() const;
    // A margin below Limit(), or any other, of the given bit.
    void Take(std::int32_t margin, std::uint64_t block, std::uint32_t offset);
    // A sampled bit's margin, not counted in SampledBits.
    void AddSample(std::int32_t margin) { ++Sample[static_cast<std::size_t>(Scale.Bin(margin))]; }
    MarginTally& operator+=(const MarginTally& other);
    // Empties the tally, keeping its scale.
    void Clear();

    // The smallest margins, the smallest first.
    std::vector<MarginAt> Smallest() const;
    // Puts a margin among the smallest, if it is one of them.
    void Offer(const MarginAt& margin);
    void ClearSmallest() { smallest_.clear(); }

    // The same counts and smallest margins (the bound aside).
    friend bool operator==(const MarginTally& a, const MarginTally& b);

private:
    std::vector<MarginAt> smallest_;  // a heap, the largest on top
};

// The Viterbi detector's margin at a step, from the step's comparison at
// state 0 (ViterbiDetector::Decide) and the sent precoded and data bits
// there.
std::int32_t ViterbiMargin(std::int32_t comparison, std::uint8_t precoded, std::uint8_t data);

// The fixed threshold's margin of a sample and its sent data bit.
std::int32_t ThresholdMargin(float sample, std::uint8_t data);

// The sent bits of a stretch that begins at a word's first bit: bit i of
// the stretch is bit i mod 64 of Words[i / 64].
struct PackedBits {
    const std::uint64_t* Words = nullptr;

    std::uint8_t operator[](std::size_t i) const {
        return static_cast<std::uint8_t>((Words[i / 64] >> (i % 64)) & 1u);
    }
};

// Adds the margins of a stretch of a block's counted bits, from offset
// `first` on, to a tally: the Viterbi detector's from its steps'
// comparisons and the sent precoded and data bits; the threshold's from the
// samples and the sent data bits. A vector loop finds the few bits whose
// margins must be looked at one by one, with `scratch` for its flags (a
// word for 64 bits).
void AddViterbiMargins(MarginTally& tally, std::span<const std::int32_t> comparisons,
                       PackedBits precoded, PackedBits data, std::uint64_t block,
                       std::uint32_t first, std::span<std::uint64_t> scratch,
                       Simd simd = BestSimd());
// `wrong` lists the places (from `first`) of the threshold's wrong
// decisions: where only the margins below 0 are wanted, those are the
// margins to look at, and no vector loop runs.
void AddThresholdMargins(MarginTally& tally, std::span<const float> samples, PackedBits data,
                         std::uint64_t block, std::uint32_t first,
                         std::span<const std::uint32_t> wrong, std::span<std::uint64_t> scratch,
                         Simd simd = BestSimd());

// A stretch of steps of several blocks decided side by side, one a lane
// (ber/blocks/bundle.h): element (k, l) of its arrays, lane l's step k, at
// k * Lanes + l, and its sent bits 32 to a word in the same layout, from the
// word that holds step 0. Step k of every lane is offset First + k among its
// block's counted bits; lane l counts the offsets below Counted[l].
struct LaneStretch {
    int Lanes = 0;
    std::size_t Steps = 0;
    const std::uint32_t* Precoded = nullptr;
    const std::uint32_t* Data = nullptr;
    std::span<const std::uint64_t> Blocks;  // lane l's block; the lanes past its end are idle
    std::span<const std::uint32_t> Counted;
    std::uint32_t First = 0;
};

// The same for a lane stretch on the given lanes (lanes::BundleLanes(simd)
// of them), the comparisons, samples and decisions in its layout; `scratch`
// has a word for 64 of its lane steps. The threshold's wrong decisions come
// from its decided bits.
void AddViterbiMargins(MarginTally& tally, const std::int32_t* comparisons, const LaneStretch& stretch,
                       std::span<std::uint64_t> scratch, Simd simd);
void AddThresholdMargins(MarginTally& tally, const float* samples, const std::uint32_t* decided,
                         const LaneStretch& stretch, std::span<std::uint64_t> scratch, Simd simd);
