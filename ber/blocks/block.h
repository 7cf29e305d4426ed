// One block of a Monte Carlo point: a cut from one endless stream of data,
// channel and detectors, independent of every other block. A block begins
// with WarmupBits whose errors are not counted, in which the detectors find
// the signal from their cold start, then holds the counted bits, then
// TailBits more so that the Viterbi detector decides the last counted bit
// with its full delay. Everything random in it comes from the point's key
// and the block's number, so a block comes out the same wherever it runs.
#pragma once

#include "ber/coding/data_code.h"
#include "ber/counting/error_counter.h"
#include "ber/counting/error_detail.h"
#include "ber/detectors/detectors.h"
#include "ber/noise/gaussian.h"
#include "ber/noise/philox.h"
#include "ber/sources/lorentzian_channel.h"
#include "channel/equaliser.h"
#include "channel/faults.h"
#include "channel/noise_predictor.h"
#include "channel/recording.h"
#include "channel/target.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

inline constexpr int WarmupBits = 896;
inline constexpr int BlockBits = 65536;
inline constexpr int TailBits = 128;
inline constexpr int BlockSamples = WarmupBits + BlockBits + TailBits;
static_assert(BlockSamples % NoiseChunk == 0);
static_assert(TailBits > ViterbiDetector::MaxDelay);

// What every block of a point shares.
struct PointPlan {
    RandomKey Key;
    float Sigma = 0;
    FaultSettings Faults;
    std::array<bool, DetectorKinds> Detectors{true, true, true};
    int ViterbiDelay = ViterbiDetector::DefaultDelay;
    ReadChannel Channel;
    // The Viterbi detector's target, and on the ideal channel the channel
    // itself; PR4 unless told. A designed target has its taps here.
    Target PrTarget;
    Equaliser EqualiserDesign;  // the Lorentzian channel's, for this point's noise
    DataCode Code = DataCode::None;  // what the data bits are coded in
    // The noise-predictive detectors' predictors, trained for this point
    // (ber/blocks/training.h); order 0 where they are not chosen.
    NoisePredictor Npml, DdNpml;
};

struct BlockTally {
    std::uint64_t Bits = 0;
    std::array<ErrorTally, DetectorKinds> Detectors{};

    BlockTally& operator+=(const BlockTally& other) {
        Bits += other.Bits;
        for (int d = 0; d < DetectorKinds; ++d) Detectors[d] += other.Detectors[d];
        return *this;
    }
};

// The additive faults of one block: its wander phase and its asperities,
// drawn from the point's key. Block time t = 0 is the first counted bit.
AdditiveFaults BlockFaults(const FaultSettings& faults, RandomKey key, std::uint64_t block);

// Samples per pass of the stages: small enough to stay in the first-level
// cache from the noise to the last detector.
inline constexpr int PassSamples = 4 * NoiseChunk;

// One block's sent bits and received samples, made a pass at a time: its
// data bits, the precoder, the noise, the channel and the faults.
class BlockSource {
public:
    BlockSource(const PointPlan& plan, Simd simd);

    // Draws a block's data bits and faults; its samples follow pass by pass.
    // A payload replaces the data from the first counted bit on: its bytes,
    // under the code each a codeword, else each 8 bits, the highest first.
    void Start(std::uint64_t block, std::span<const std::uint8_t> payload = {});
    // The received samples start ... start + out.size() - 1 of the block,
    // the passes in order, each beginning where the last ended.
    void Pass(int start, std::span<float> out);

    // The block's data and precoded bits, 64 to a word, and a bit a byte;
    // position 0 at the start of the warm-up.
    std::span<const std::uint64_t> DataWords() const { return dataWords_; }
    std::span<const std::uint64_t> PrecodedWords() const { return precodedWords_; }
    std::span<const std::uint8_t> Data() const { return {data_.data(), BlockSamples}; }
    // The noise added to the last pass's samples (before the equaliser on
    // the Lorentzian channel).
    std::span<const float> PassNoise(int n) const { return {noise_.data(), static_cast<std::size_t>(n)}; }

private:
    PointPlan plan_;
    Simd simd_;
    std::uint64_t block_ = 0;
    AdditiveFaults faults_;
    std::vector<double> taps_;  // the sampling-phase channel's, when it has one
    std::unique_ptr<LorentzianChannel> lorentzian_;  // the Lorentzian channel's stages, when it is chosen
    std::vector<std::uint64_t> dataWords_, precodedWords_;
    std::vector<std::uint8_t> data_, precoded_;  // the same, a bit a byte
    std::vector<std::uint8_t> user_;  // the user bytes, under the code
    std::vector<float> noise_;
    std::vector<float> levels_;  // a target's noiseless samples of the pass
};

// Runs blocks one after another, one detector after another on each pass:
// the readable reference of ber/blocks/bundle.h, which runs many at once.
class BlockSimulator {
public:
    BlockSimulator(const PointPlan& plan, Simd simd = BestSimd());

    // Simulates a block and counts the errors of its first `countedBits`
    // counted bits (at most BlockBits, under the code CodedBlockBits); with
    // `detail`, adds their error events and margins to it. A payload goes
    // to the block's source.
    BlockTally Run(std::uint64_t block, int countedBits = BlockBits, ErrorDetail* detail = nullptr,
                   std::span<const std::uint8_t> payload = {});

    // The last block's data bits and received samples, position 0 at the
    // start of the warm-up, and a detector's decisions: decision p is the
    // data bit that the detector decided for position p.
    std::span<const std::uint8_t> Data() const { return source_.Data(); }
    std::span<const float> Samples() const { return samples_; }
    std::span<const std::uint8_t> Decisions(DetectorKind kind) const;
    // The last block's written (precoded) bits, 64 to a word, as the data.
    std::span<const std::uint64_t> PrecodedWords() const { return source_.PrecodedWords(); }
    // With KeepNoise, every block keeps its noise, Noise() alongside
    // Samples(): for those who look at the samples, not for the counts.
    void KeepNoise() { noise_.resize(BlockSamples); }
    std::span<const float> Noise() const { return noise_; }

private:
    // Adds the Viterbi detector's margins of the counted bits among the
    // pass's samples.
    void TakeViterbiMargins(ErrorDetail& detail, std::uint64_t block, int start, int n, int countedBits);

    PointPlan plan_;
    Simd simd_;
    BlockSource source_;
    std::vector<float> samples_;
    std::vector<float> noise_;  // empty unless kept
    std::array<std::unique_ptr<Detector>, DetectorKinds> detectors_;
    std::array<std::vector<std::uint8_t>, DetectorKinds> decided_;
    std::vector<std::int32_t> comparisons_;  // the Viterbi detector's, for its margins
    std::vector<std::uint64_t> flags_;  // the margins to look at one by one
    std::vector<std::uint32_t> wrong_;  // the fixed threshold's errors
};
