/*
 * Simulates several blocks at once, with arrays laid out by row and then by lane, so that
 * neighbouring elements belong to different blocks. Run fills the sent bits, then for each pass
 * makes the samples, decides them and, if detail is wanted, takes the margins. The sample and
 * comparison buffers hold one pass and are overwritten by the next, while bits and decisions are
 * kept for the whole block. CountErrors compares these once the last pass is decided, and
 * Decisions can read them until the next Run.
 */
#include "ber/blocks/bundle.h"

#include "ber/blocks/coded_data.h"
#include "ber/noise/data_bits.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace {

// Plain integers, because detector kinds index the plan's Detectors and the per-detector arrays of
// decisions, margins and events.
constexpr int Sliding = static_cast<int>(DetectorKind::SlidingWindow);
constexpr int Threshold = static_cast<int>(DetectorKind::Threshold);
constexpr int Viterbi = static_cast<int>(DetectorKind::Viterbi);

// The counted bits begin at a word's first bit, and so do the passes.
static_assert(WarmupBits % lanes::WordBits == 0 && NoiseChunk % lanes::WordBits == 0);

}  // namespace

// The buffers are sized once and reused by every Run. At() reads lanes_ while the members are
// being initialised, so lanes_ must stay declared before the vectors sized with it.
BundleSimulator::BundleSimulator(const PointPlan& plan, Simd simd)
    : plan_(plan),
      simd_(simd),
      lanes_(lanes::BundleLanes(simd)),
      clean_((plan.PrTarget.IsPr4() || lanes::PrecodesInLanes(plan.PrTarget)) && !plan.Channel.Lorentzian() &&
             !plan.Faults.Any() && plan.Code == DataCode::None),
      depth_(plan.ViterbiDelay / 2),
      blocks_(static_cast<std::size_t>(lanes_)),
      counted_(static_cast<std::size_t>(lanes_)),
      data_(At(Words)),
      precoded_(At(Words)),
      samples_(At(Pass)),
      flags_(At(Pass) / 64 + 1),
      errors_(At(Words)),
      rows_(Words) {
    // A set lattice_ also serves later as the mark of a target other than PR4: Offset, DrawBits,
    // MakeSamples, Decide and TakeMargins branch on it.
    if (!plan.PrTarget.IsPr4()) {
        lattice_ = std::make_unique<lanes::TargetLattice>(plan.PrTarget);
        target_ = std::make_unique<lanes::TargetViterbiState>();
    }
    for (int d = 0; d < DetectorKinds; ++d) {
        if (plan.Detectors[d]) decided_[d].resize(At(Words + 1));
        // The noise-predictive detectors each get a trellis built with their own predictor. An
        // empty npml_[d] is how Run and Decide know that kind d does not run this way.
        if (!plan.Detectors[d] || !NoisePredictive(static_cast<DetectorKind>(d))) continue;
        const NoisePredictor& predictor = static_cast<DetectorKind>(d) == DetectorKind::Npml ? plan.Npml : plan.DdNpml;
        npmlLattice_[d] = std::make_unique<lanes::NpmlLattice>(plan.PrTarget, predictor);
        npml_[d] = std::make_unique<lanes::NpmlState>();
    }
    if (plan.Detectors[Viterbi]) comparisons_.resize(At(Pass));
    // One source for each lane, since a source works through one block at a time and every lane is
    // at the same pass of a different block.
    if (!clean_) {
        for (int l = 0; l < lanes_; ++l) sources_.push_back(std::make_unique<BlockSource>(plan, simd));
    }
    laneSamples_.resize(Pass);
}

// The decision for position p is found at bit p + Offset(d) of the lane's decision words. The PR4
// trellis takes its depth as half the delay, so its offset is twice that depth: a delay of 40
// gives depth 20 and offset 40. Kinds that decide without delay have offset 0.
int BundleSimulator::Offset(int d) const {
    if (NoisePredictive(static_cast<DetectorKind>(d))) return plan_.ViterbiDelay;
    if (d != Viterbi) return 0;
    return lattice_ ? plan_.ViterbiDelay : 2 * depth_;
}

// Needs at least one block and at most Lanes(), with countedBits and tallies of the same length.
// The detail pointer may be null, and then no margins are taken and no comparisons recorded.
void BundleSimulator::Run(std::span<const std::uint64_t> blocks, std::span<const int> countedBits,
                          std::span<BlockTally> tallies, ErrorDetail* detail) {
    assert(!blocks.empty() && static_cast<int>(blocks.size()) <= lanes_);
    assert(countedBits.size() == blocks.size() && tallies.size() == blocks.size());
    active_ = static_cast<int>(blocks.size());
    // Idle lanes still need a valid block number, because the lane kernels draw bits and noise for
    // the full vector. Their count of 0 keeps them from raising the maximum that bounds the
    // counting.
    for (int l = 0; l < lanes_; ++l) {
        const bool active = l < active_;
        blocks_[l] = blocks[active ? l : 0];
        // A negative count becomes 0, and one beyond what a block can count under the plan's code
        // is cut to that limit.
        counted_[l] = active ? static_cast<std::uint32_t>(std::clamp(countedBits[l], 0, CountedBlockBits(plan_.Code)))
                             : 0;
    }
    DrawBits();
    // Detector state carries over from pass to pass within a block, so it is cleared here, once a
    // bundle, and not inside the loop.
    sliding_ = {};
    viterbi_ = {};
    if (target_) *target_ = {};
    for (auto& state : npml_) {
        if (state) *state = {};
    }
    for (int start = 0; start < BlockSamples; start += Pass) {
        MakeSamples(start);
        Decide(start, detail != nullptr);
        // Must come before the next MakeSamples and Decide, which overwrite the samples and
        // comparisons that the margins are computed from.
        if (detail) TakeMargins(start, *detail);
    }
    CountErrors(tallies, detail);
}

void BundleSimulator::DrawBits() {
    if (clean_) {
        // Four words a counter, as DataBits packs them.
        const int stride = 4 * lanes_;
        // Counter c fills rows 4c to 4c + 3, one output pointer to a row, and the stride steps
        // over four rows. With 8 lanes the stride is 32, so the first word of counter 1 lands at
        // element 32, which is row 4, lane 0.
        lanes::PhiloxBlocks(plan_.Key, Stream::DataBits, blocks_, 0, Words / 4,
                            {data_.data(), data_.data() + At(1), data_.data() + At(2), data_.data() + At(3)}, stride,
                            simd_);
        if (lattice_) {
            lanes::TargetPrecode(*lattice_, data_.data(), precoded_.data(), Words, simd_);
        } else {
            lanes::Precode(data_.data(), precoded_.data(), Words, simd_);
        }
        return;
    }
    for (int l = 0; l < lanes_; ++l) {
        const bool active = l < active_;
        if (active) sources_[l]->Start(blocks_[l]);
        for (int w = 0; w < Words; ++w) {
            // Sources pack 64 bits to a word and the lanes 32, low half first: lane word 5 is the
            // upper half of source word 2. Idle lanes get zeros, as their sources were not
            // started.
            const auto half = [&](std::span<const std::uint64_t> words) {
                return active ? static_cast<std::uint32_t>(words[w / 2] >> (32 * (w % 2))) : 0u;
            };
            data_[At(w) + l] = half(sources_[l]->DataWords());
            precoded_[At(w) + l] = half(sources_[l]->PrecodedWords());
        }
    }
}

void BundleSimulator::MakeSamples(int start) {
    if (clean_) {
        // The samples are first set to the noise, or to zero without any, and the channel's signal
        // then goes on top, so this step must precede the channel call. A pass is one noise chunk,
        // which makes start / NoiseChunk the chunk's number.
        if (plan_.Sigma > 0) {
            GaussianLanes(plan_.Key, blocks_, static_cast<std::uint32_t>(start / NoiseChunk), plan_.Sigma,
                          samples_.data(), simd_);
        } else {
            std::fill(samples_.begin(), samples_.end(), 0.0f);
        }
        if (lattice_) {
            lanes::TargetChannel(*lattice_, precoded_.data(), start, Pass, samples_.data(), simd_);
        } else {
            lanes::CleanChannel(precoded_.data(), start, Pass, samples_.data(), simd_);
        }
        return;
    }
    // Each source writes its pass as one contiguous run, which is then spread out with a stride of
    // lanes_ to reach the row-by-lane layout.
    for (int l = 0; l < lanes_; ++l) {
        if (l < active_) {
            sources_[l]->Pass(start, laneSamples_);
        } else {
            std::fill(laneSamples_.begin(), laneSamples_.end(), 0.0f);
        }
        for (int k = 0; k < Pass; ++k) samples_[At(k) + l] = laneSamples_[k];
    }
}

void BundleSimulator::Decide(int start, bool record) {
    // The row where this pass's decisions begin. The division is exact, since start is a multiple
    // of NoiseChunk and that is a whole number of words.
    const std::size_t word = At(start / lanes::WordBits);
    if (plan_.Detectors[Sliding]) {
        lanes::SlidingWindow(samples_.data(), Pass, sliding_, decided_[Sliding].data() + word, simd_);
    }
    if (plan_.Detectors[Threshold]) lanes::Threshold(samples_.data(), Pass, decided_[Threshold].data() + word, simd_);
    if (plan_.Detectors[Viterbi] && lattice_) {
        lanes::TargetViterbi(*lattice_, samples_.data(), Pass, *target_, plan_.ViterbiDelay,
                             decided_[Viterbi].data() + word, simd_);
    } else if (plan_.Detectors[Viterbi]) {
        // Comparisons are recorded only on the PR4 trellis and only on request; the margins are
        // their sole use.
        lanes::Viterbi(samples_.data(), Pass, viterbi_, depth_, decided_[Viterbi].data() + word,
                       record ? comparisons_.data() : nullptr, simd_);
    }
    for (int d = 0; d < DetectorKinds; ++d) {
        if (!npml_[d]) continue;
        lanes::Npml(*npmlLattice_[d], samples_.data(), Pass, *npml_[d], plan_.ViterbiDelay, decided_[d].data() + word,
                    simd_);
    }
}

void BundleSimulator::TakeMargins(int start, ErrorDetail& detail) {
    // The stretch runs to the longest count among the lanes, and Counted carries each lane's own
    // limit for those that stop earlier.
    const int counted = static_cast<int>(*std::max_element(counted_.begin(), counted_.end()));
    const int first = std::max(start, WarmupBits);
    const int end = std::min(start + Pass, WarmupBits + counted);
    // A pass wholly within the warm-up, or wholly past the last counted bit, has nothing to add.
    if (first >= end) return;
    // Here word is the row of 32-bit words within the block, while step is the row of samples
    // within the pass. Both start and WarmupBits fall on word boundaries, so first does too and no
    // bit shift is needed.
    const std::size_t word = At(first / lanes::WordBits), step = At(first - start);
    const LaneStretch stretch{.Lanes = lanes_,
                              .Steps = static_cast<std::size_t>(end - first),
                              .Precoded = precoded_.data() + word,
                              .Data = data_.data() + word,
                              .Blocks = std::span(blocks_).first(static_cast<std::size_t>(active_)),
                              .Counted = counted_,
                              .First = static_cast<std::uint32_t>(first - WarmupBits)};
    if (plan_.Detectors[Viterbi] && !lattice_) {
        AddViterbiMargins(detail.Margins[Viterbi], comparisons_.data() + step, stretch, flags_, simd_);
    }
    if (plan_.Detectors[Threshold]) {
        AddThresholdMargins(detail.Margins[Threshold], samples_.data() + step, decided_[Threshold].data() + word,
                            stretch, flags_, simd_);
    }
}

void BundleSimulator::CountErrors(std::span<BlockTally> tallies, ErrorDetail* detail) {
    const int counted = static_cast<int>(*std::max_element(counted_.begin(), counted_.end()));
    // Rounded up to whole words: 100 counted bits take 4 words, whose last 28 bits are then
    // dropped by the check against counted_.
    const int words = (counted + lanes::WordBits - 1) / lanes::WordBits;
    const std::size_t first = At(WarmupBits / lanes::WordBits);
    for (int l = 0; l < active_; ++l) {
        tallies[l] = BlockTally{};
        tallies[l].Bits = counted_[l];
    }
    for (int d = 0; d < DetectorKinds; ++d) {
        if (!plan_.Detectors[d]) continue;
        // Marks the wrong bits of each lane in errors_, and in rows_[w] the lanes that have some
        // in word w, so that words without errors cost no inner loop.
        lanes::ErrorWords(data_.data() + first, decided_[d].data() + first, Offset(d), words, errors_.data(),
                          rows_.data(), simd_);
        std::vector<ErrorEvents> events(static_cast<std::size_t>(active_),
                                        ErrorEvents(detail ? &detail->Events[d] : nullptr));
        for (int w = 0; w < words; ++w) {
            // Clearing the lowest set bit visits lanes in rising order, so a mask of 0101 gives
            // lane 0, then lane 2. The first idle lane therefore ends the row.
            for (std::uint32_t row = rows_[w]; row != 0; row &= row - 1) {
                const int l = std::countr_zero(row);
                if (l >= active_) break;
                for (std::uint32_t e = errors_[At(w) + l]; e != 0; e &= e - 1) {
                    // Bit 5 of word 2 is counted bit 69. Bits come in rising order within a word
                    // and words in rising order too, so each lane's events receive their errors by
                    // position, and the first one past the lane's count ends the word.
                    const auto i = static_cast<std::uint32_t>(lanes::WordBits * w + std::countr_zero(e));
                    if (i >= counted_[l]) break;
                    events[l].Error(i);
                }
            }
        }
        for (int l = 0; l < active_; ++l) tallies[l].Detectors[d] = events[l].Finish();
    }
}

// Empty for a detector that the plan does not run. The last positions of a delayed detector are
// never decided within the block, so the result is shorter than BlockSamples by the delay.
std::vector<std::uint8_t> BundleSimulator::Decisions(DetectorKind kind, int lane) const {
    const int d = static_cast<int>(kind);
    if (!plan_.Detectors[d]) return {};
    const int latency = d == Viterbi || NoisePredictive(kind) ? plan_.ViterbiDelay : 0;  // as Offset's, on either trellis
    std::vector<std::uint8_t> out(BlockSamples - latency);
    for (std::size_t p = 0; p < out.size(); ++p) {
        const std::size_t q = p + static_cast<std::size_t>(Offset(d));
        // Picks one lane's bit out of the shared rows: q = 70 is bit 6 of the lane's word 2.
        out[p] = static_cast<std::uint8_t>((decided_[d][At(static_cast<int>(q / lanes::WordBits)) + lane] >>
                                            (q % lanes::WordBits)) & 1u);
    }
    return out;
}
