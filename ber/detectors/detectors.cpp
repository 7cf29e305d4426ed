#include "ber/detectors/detectors.h"

#include "ber/detectors/npml.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/noise/simd.h"
#include "channel/decision.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

std::string_view DetectorName(DetectorKind kind) {
    switch (kind) {
    case DetectorKind::SlidingWindow: return "sliding";
    case DetectorKind::Threshold: return "threshold";
    case DetectorKind::Viterbi: return "viterbi";
    case DetectorKind::Npml: return "npml";
    case DetectorKind::DdNpml: return "ddnpml";
    }
    return "?";
}

std::string_view DetectorTitle(DetectorKind kind) {
    switch (kind) {
    case DetectorKind::SlidingWindow: return "sliding window";
    case DetectorKind::Threshold: return "fixed threshold";
    case DetectorKind::Viterbi: return "Viterbi";
    case DetectorKind::Npml: return "NPML";
    case DetectorKind::DdNpml: return "DD-NPML";
    }
    return "?";
}

void SlidingWindowDetector::Decide(std::span<const float> samples, std::uint8_t* out) {
    int center = center_;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Decision d = SlideWindow(center, static_cast<int>(samples[i]));
        out[i] = static_cast<std::uint8_t>(d.Bit);
        center = d.Center;
    }
    center_ = center;
}

namespace {

BER_VECTOR_CLONES void ThresholdDecisions(std::span<const float> samples, std::uint8_t* out) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(ThresholdDecision(static_cast<int>(samples[i])));
    }
}

}  // namespace

void ThresholdDetector::Decide(std::span<const float> samples, std::uint8_t* out) {
    ThresholdDecisions(samples, out);
}

ViterbiDetector::ViterbiDetector(int delay) : delay_(delay) {
    if (delay < 0 || delay > MaxDelay) throw std::invalid_argument("Viterbi delay out of range");
}

void ViterbiDetector::Reset() {
    trellis_[0] = {};
    trellis_[1] = {};
    parity_ = 0;
}

namespace {

// One step of a 1 - D trellis: the add-compare-select of both states for a
// sample. Branch metrics are (y - level)^2 less y^2, over 200: 0 for level
// 0, 50 - y for +100 (c from 0 to 1), 50 + y for -100 (c from 1 to 0). Only
// the difference of the two path metrics matters: with m0 = 0 and m1 = d, the
// new metrics are min(0, d + 50 + y) and min(50 - y, d). The samples enter in
// fixed point, MetricScale to a display unit, so the metrics are exact
// integers and one step's chain is an add, a minimum and a subtraction of a
// cycle each. A survivor gains the data bit of its last branch, 1 where c
// changed.
constexpr std::int32_t Half = static_cast<std::int32_t>(DecisionThreshold * ViterbiDetector::MetricScale);

struct TrellisState {
    std::int32_t d;  // path metric of state 1 less that of state 0
    std::uint64_t s0, s1;
};

// Chooses a where `pick` is all zeros and b where it is all ones, without a
// branch: the choices of a trellis are coin flips to a branch predictor, and
// the compiler turns a plain ?: on them into jumps.
[[gnu::always_inline]] inline std::uint64_t Choose(std::uint64_t pick, std::uint64_t a,
                                                   std::uint64_t b) {
    return a ^ ((a ^ b) & pick);
}

[[gnu::always_inline]] inline std::uint64_t Mask(bool b) { return 0 - static_cast<std::uint64_t>(b); }

// Returns the comparison at state 0: the path falling from state 1 less the
// one staying in 0. At state 1 the path rising from 0 less the one staying
// in 1 is rise - d = 2 Half - fall, so the two comparisons of a step always
// add up to d^2min.
[[gnu::always_inline]] inline std::int32_t Step(TrellisState& t, std::int32_t q) {
    const std::int32_t fall = t.d + (Half + q);
    const std::int32_t rise = Half - q;
    const std::int32_t m0 = std::min(fall, 0);
    const std::int32_t m1 = std::min(rise, t.d);
    const std::uint64_t s0 = Choose(Mask(fall < 0), t.s0 << 1, (t.s1 << 1) | 1u);
    const std::uint64_t s1 = Choose(Mask(rise < t.d), t.s1 << 1, (t.s0 << 1) | 1u);
    t = {m1 - m0, s0, s1};
    return fall;
}

[[gnu::always_inline]] inline std::uint8_t BestBit(const TrellisState& t, int depth) {
    const std::uint64_t best = Choose(Mask(t.d < 0), t.s0, t.s1);
    return static_cast<std::uint8_t>((best >> depth) & 1u);
}

// The two trellises in turn, from locals so that their chains overlap; the
// decision comes from the same trellis (even delay) or the other (odd). With
// Record, each step's comparison at state 0 goes to `comparisons`.
template <bool Other, bool Record>
void DecideStream(std::span<const std::int32_t> samples, std::uint8_t* out, std::int32_t* comparisons, int depth,
                  TrellisState& now, TrellisState& next) {
    std::size_t i = 0;
    for (; i + 1 < samples.size(); i += 2) {
        const std::int32_t even = Step(now, samples[i]);
        if constexpr (Record) comparisons[i] = even;
        out[i] = BestBit(Other ? next : now, depth);
        const std::int32_t odd = Step(next, samples[i + 1]);
        if constexpr (Record) comparisons[i + 1] = odd;
        out[i + 1] = BestBit(Other ? now : next, depth);
    }
    if (i < samples.size()) {
        const std::int32_t last = Step(now, samples[i]);
        if constexpr (Record) comparisons[i] = last;
        out[i] = BestBit(Other ? next : now, depth);
        std::swap(now, next);
    }
}

}  // namespace

void ViterbiDetector::Decide(std::span<const float> samples, std::uint8_t* out) {
    Decide(samples, out, nullptr);
}

void ViterbiDetector::Decide(std::span<const float> samples, std::uint8_t* out, std::int32_t* comparisons) {
    // The bit `delay` samples back lies in the trellis of parity
    // (parity - delay) mod 2, delay / 2 steps deep: for an odd delay, the
    // other trellis, which stepped one sample ago.
    const auto load = [](const Trellis& t) {
        return TrellisState{t.metric, t.survivor[0], t.survivor[1]};
    };
    TrellisState now = load(trellis_[parity_]);
    TrellisState next = load(trellis_[parity_ ^ 1]);
    // The samples in fixed point first, a run at a time, in a loop that
    // vectorises.
    constexpr std::size_t Run = 512;
    std::int32_t fixed[Run];
    const int depth = delay_ / 2;
    const bool other = delay_ % 2 != 0;
    for (std::size_t start = 0; start < samples.size(); start += Run) {
        const std::size_t n = std::min(Run, samples.size() - start);
        for (std::size_t i = 0; i < n; ++i) fixed[i] = FixedSample(samples[start + i]);
        const std::span<const std::int32_t> run(fixed, n);
        if (comparisons) {
            if (other) {
                DecideStream<true, true>(run, out + start, comparisons + start, depth, now, next);
            } else {
                DecideStream<false, true>(run, out + start, comparisons + start, depth, now, next);
            }
        } else if (other) {
            DecideStream<true, false>(run, out + start, nullptr, depth, now, next);
        } else {
            DecideStream<false, false>(run, out + start, nullptr, depth, now, next);
        }
    }
    if (samples.size() % 2 != 0) parity_ ^= 1;
    const auto store = [](Trellis& t, const TrellisState& s) {
        t.metric = s.d;
        t.survivor[0] = s.s0;
        t.survivor[1] = s.s1;
    };
    store(trellis_[parity_], now);
    store(trellis_[parity_ ^ 1], next);
}

std::unique_ptr<Detector> MakeDetector(DetectorKind kind, int viterbiDelay) {
    switch (kind) {
    case DetectorKind::SlidingWindow: return std::make_unique<SlidingWindowDetector>();
    case DetectorKind::Threshold: return std::make_unique<ThresholdDetector>();
    case DetectorKind::Viterbi: return std::make_unique<ViterbiDetector>(viterbiDelay);
    case DetectorKind::Npml:
    case DetectorKind::DdNpml:
        // Without a trained predictor: the PR4 trellis's plain metric.
        return std::make_unique<NpmlDetector>(Pr4Target(), viterbiDelay, NoisePredictor{});
    }
    return nullptr;
}

std::unique_ptr<Detector> MakeDetector(DetectorKind kind, int viterbiDelay, const Target& target) {
    if (kind == DetectorKind::Viterbi && !target.IsPr4()) {
        return std::make_unique<TargetViterbiDetector>(target, viterbiDelay);
    }
    return MakeDetector(kind, viterbiDelay);
}
