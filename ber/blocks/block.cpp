#include "ber/blocks/block.h"

#include "ber/blocks/coded_data.h"
#include "ber/detectors/npml.h"
#include "ber/noise/data_bits.h"
#include "ber/sources/bit_channel.h"
#include "ber/sources/target_channel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace {

// Bits a block draws: its samples, and the bits that the sampling-phase
// and Lorentzian channels reach after the last one; in whole pairs of 64-bit
// words.
constexpr int LookAheadBits = std::max(DipulseSpan, LorentzianReach);
constexpr int BlockWords = ((BlockSamples + LookAheadBits + 127) / 128) * 2;

// How far before the block asperities are drawn: one that struck earlier has
// decayed below 1e-13 of its jump.
constexpr double AsperityLeadInTaus = 30;
// At most this many strikes are drawn one by one before the block (on
// average); what older strikes left is drawn as one sum, so that a block
// costs the same whatever the time constant.
constexpr double MaxLeadInStrikes = 4096;

}  // namespace

AdditiveFaults BlockFaults(const FaultSettings& faults, RandomKey key, std::uint64_t block) {
    double phase = 0;
    if (faults.HasWander()) {
        const PhiloxWords w = PhiloxAt(key, Stream::WanderPhase, block, 0);
        phase = 2 * std::numbers::pi * UniformOpen(w[0], w[1]);
    }
    std::vector<double> strikes;
    double pastLevel = 0, pastTime = 0;
    if (faults.HasAsperity()) {
        // A Poisson process: exponential gaps of mean AsperitySpacing, two
        // a counter, from well before the warm-up to the end of the block.
        const double end = BlockSamples - WarmupBits;
        double lead = AsperityLeadInTaus * faults.AsperityTau;
        if (lead > MaxLeadInStrikes * faults.AsperitySpacing) {
            // So many strikes overlap (c = tau / spacing on average, more
            // than a hundred here) that those before the drawn ones add up
            // to a stationary shot noise: in jumps, of mean c and variance
            // c / 2 (Campbell's theorem), and Gaussian but for a skew of
            // 0.9 / sqrt(c). By the block it has decayed by exp(-4096 / c):
            // where its skew is large it is gone, and where it stays its
            // skew is below 0.01.
            lead = MaxLeadInStrikes * faults.AsperitySpacing;
            const double c = faults.AsperityTau / faults.AsperitySpacing;
            const PhiloxWords w = PhiloxAt(key, Stream::AsperityPast, block, 0);
            const double z = std::sqrt(-2 * std::log(UniformOpen(w[0], w[1]))) *
                             std::cos(2 * std::numbers::pi * UniformOpen(w[2], w[3]));
            pastTime = -WarmupBits - lead;
            pastLevel = faults.AsperityAmplitude * std::max(0.0, c + std::sqrt(c / 2) * z);
        }
        double t = -WarmupBits - lead;
        for (std::uint32_t counter = 0;; ++counter) {
            const PhiloxWords w = PhiloxAt(key, Stream::Asperity, block, counter);
            t += -faults.AsperitySpacing * std::log(UniformOpen(w[0], w[1]));
            if (t >= end) break;
            strikes.push_back(t);
            t += -faults.AsperitySpacing * std::log(UniformOpen(w[2], w[3]));
            if (t >= end) break;
            strikes.push_back(t);
        }
    }
    return AdditiveFaults(faults, phase, std::move(strikes), pastLevel, pastTime);
}

BlockSource::BlockSource(const PointPlan& plan, Simd simd)
    : plan_(plan),
      simd_(simd),
      dataWords_(BlockWords),
      precodedWords_(BlockWords),
      data_(BlockSamples + LookAheadBits),
      precoded_(BlockSamples + LookAheadBits),
      noise_(PassSamples) {
    if (plan.Channel.Lorentzian()) {
        lorentzian_ = std::make_unique<LorentzianChannel>(plan.Channel, plan.EqualiserDesign,
                                                          plan.Faults.SamplingPhase);
    } else if (plan.Faults.HasSamplingPhase()) {
        taps_ = SamplingTaps(plan.Faults.SamplingPhase);
    }
}

void BlockSource::Start(std::uint64_t block, std::span<const std::uint8_t> payload) {
    block_ = block;
    if (plan_.Code == DataCode::Rll89) {
        user_.resize(UserBytesFor(dataWords_.size()));
        DrawUserBytes(plan_.Key, block, user_, simd_);
        assert(FirstCountedByte + payload.size() <= user_.size());
        std::copy(payload.begin(), payload.end(), user_.begin() + FirstCountedByte);
        EncodeUserBytes(user_, dataWords_);
    } else {
        DataBits(plan_.Key, block, dataWords_, simd_);
        if (!payload.empty()) LayBytes(payload, WarmupBits, dataWords_);
    }
    Precode(dataWords_, precodedWords_);
    UnpackBits(dataWords_, data_);
    if (plan_.PrTarget.IsPr4()) {
        UnpackBits(precodedWords_, precoded_);
    } else {
        PrecodeFor(plan_.PrTarget, data_, precoded_);
        std::fill(precodedWords_.begin(), precodedWords_.end(), 0);
        for (std::size_t k = 0; k < precoded_.size(); ++k) {
            precodedWords_[k / 64] |= std::uint64_t{precoded_[k]} << (k % 64);
        }
    }
    faults_ = BlockFaults(plan_.Faults, plan_.Key, block);
    if (lorentzian_) lorentzian_->StartBlock(plan_.Key, block, precoded_);
}

void BlockSource::Pass(int start, std::span<float> pass) {
    const int n = static_cast<int>(pass.size());
    if (noise_.size() < pass.size()) noise_.resize(pass.size());
    const std::span<const float> noise(noise_.data(), pass.size());
    if (plan_.Sigma > 0) {
        for (int chunk = 0; chunk < n; chunk += NoiseChunk) {
            GaussianChunk(plan_.Key, block_, static_cast<std::uint32_t>((start + chunk) / NoiseChunk), plan_.Sigma,
                          noise_.data() + chunk, simd_);
        }
    } else {
        std::fill(noise_.begin(), noise_.end(), 0.0f);
    }
    if (lorentzian_) {
        lorentzian_->Samples(precoded_, start, noise, pass);
        if (!faults_.Empty()) faults_.AddTo(pass, start - WarmupBits + plan_.Faults.SamplingPhase, 1.0);
        if (plan_.PrTarget.IsPr4()) Clip(pass);
    } else if (!plan_.PrTarget.IsPr4()) {
        TargetLevels(plan_.PrTarget, precoded_, static_cast<std::size_t>(start), pass);
        AddNoise(pass, noise);
        if (!faults_.Empty()) faults_.AddTo(pass, start - WarmupBits + plan_.Faults.SamplingPhase, 1.0);
    } else if (taps_.empty() && faults_.Empty()) {
        Pr4Received(precoded_, start, noise, pass);
    } else {
        if (taps_.empty()) {
            Pr4Levels(precoded_, start, pass);
        } else {
            Pr4PhaseLevels(precoded_, start, taps_, pass);
        }
        AddNoise(pass, noise);
        faults_.AddTo(pass, start - WarmupBits + plan_.Faults.SamplingPhase, 1.0);
        Clip(pass);
    }
}

BlockSimulator::BlockSimulator(const PointPlan& plan, Simd simd)
    : plan_(plan),
      simd_(simd),
      source_(plan, simd),
      samples_(BlockSamples),
      comparisons_(PassSamples),
      flags_(BlockSamples / 64 + 1) {
    for (DetectorKind kind : AllDetectors) {
        const int d = static_cast<int>(kind);
        if (!plan.Detectors[d]) continue;
        if (NoisePredictive(kind)) {
            detectors_[d] = std::make_unique<NpmlDetector>(
                plan.PrTarget, plan.ViterbiDelay, kind == DetectorKind::Npml ? plan.Npml : plan.DdNpml);
        } else {
            detectors_[d] = MakeDetector(kind, plan.ViterbiDelay, plan.PrTarget);
        }
        decided_[d].resize(BlockSamples);
    }
}

std::span<const std::uint8_t> BlockSimulator::Decisions(DetectorKind kind) const {
    const int d = static_cast<int>(kind);
    if (!detectors_[d]) return {};
    const int latency = detectors_[d]->Latency();
    return std::span<const std::uint8_t>(decided_[d]).subspan(latency, BlockSamples - latency);
}

void BlockSimulator::TakeViterbiMargins(ErrorDetail& detail, std::uint64_t block, int start, int n,
                                        int countedBits) {
    const int first = std::max(start, WarmupBits);
    const int end = std::min(start + n, WarmupBits + countedBits);
    if (first >= end) return;
    // Passes, and the counted bits, begin at a word's first bit.
    static_assert(PassSamples % 64 == 0 && WarmupBits % 64 == 0);
    AddViterbiMargins(detail.Margins[static_cast<int>(DetectorKind::Viterbi)],
                      {comparisons_.data() + (first - start), static_cast<std::size_t>(end - first)},
                      PackedBits{source_.PrecodedWords().data() + first / 64},
                      PackedBits{source_.DataWords().data() + first / 64}, block,
                      static_cast<std::uint32_t>(first - WarmupBits), flags_, simd_);
}

BlockTally BlockSimulator::Run(std::uint64_t block, int countedBits, ErrorDetail* detail,
                               std::span<const std::uint8_t> payload) {
    countedBits = std::clamp(countedBits, 0, CountedBlockBits(plan_.Code));
    source_.Start(block, payload);
    for (auto& detector : detectors_) {
        if (detector) detector->Reset();
    }

    for (int start = 0; start < BlockSamples; start += PassSamples) {
        const int n = std::min(PassSamples, BlockSamples - start);
        const std::span<float> pass(samples_.data() + start, n);
        source_.Pass(start, pass);
        if (!noise_.empty()) std::ranges::copy(source_.PassNoise(n), noise_.begin() + start);
        for (int d = 0; d < DetectorKinds; ++d) {
            if (!detectors_[d]) continue;
            if (detail && d == static_cast<int>(DetectorKind::Viterbi) && plan_.PrTarget.IsPr4()) {
                // Its margins come from its comparisons, taken pass by pass.
                static_cast<ViterbiDetector&>(*detectors_[d]).Decide(pass, decided_[d].data() + start,
                                                                     comparisons_.data());
                TakeViterbiMargins(*detail, block, start, n, countedBits);
            } else {
                detectors_[d]->Decide(pass, decided_[d].data() + start);
            }
        }
    }

    BlockTally tally;
    tally.Bits = static_cast<std::uint64_t>(countedBits);
    const std::span<const std::uint8_t> sent = Data().subspan(WarmupBits, countedBits);
    for (DetectorKind kind : AllDetectors) {
        const int d = static_cast<int>(kind);
        if (!detectors_[d]) continue;
        const bool threshold = detail && kind == DetectorKind::Threshold;
        tally.Detectors[d] = CountErrors(sent, Decisions(kind).subspan(WarmupBits, countedBits),
                                         detail ? &detail->Events[d] : nullptr, threshold ? &wrong_ : nullptr);
        if (threshold) {
            // Its margins depend on the samples alone, so they are taken for
            // the whole block at once, where its errors are known.
            AddThresholdMargins(detail->Margins[d],
                                {samples_.data() + WarmupBits, static_cast<std::size_t>(countedBits)},
                                PackedBits{source_.DataWords().data() + WarmupBits / 64}, block, 0, wrong_, flags_,
                                simd_);
        }
    }
    return tally;
}
