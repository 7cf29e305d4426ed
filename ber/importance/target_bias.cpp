// Importance sampling for the Viterbi detector of any target, on its ideal
// channel or on the Lorentzian channel through the equaliser (see
// importance.h): short trials as for PR4's bias (viterbi_bias.cpp), each
// with one error event drawn from a mixture over its window.
//
// An event e of the target's search (ber/theory/error_events.h), of either
// sign, placed at bit s, is possible where the trial's written bits agree
// with it (c[s + i] = 1 where e[i] = +1, 0 where -1); the wrong path is
// c - e, whose noiseless samples differ from the sent ones by
// D[k] = -100 (h * e)[k - s]. The detector prefers it, but for the paths
// around, where the noise z at its input has <z, D> > ||D||^2 / 2 (residual
// interference aside).
//
// The noise is drawn white at the sampler and reaches the detector through
// a filter f: none on the ideal channel; on the Lorentzian channel the
// equaliser's taps w after the front end's colouring g (white for the ideal
// low-pass), f = w * g, z[k] = sum over i of f[i] n[k - i]. So the error
// region in the white noise n is the half-space <n, v> > ||D||^2 / 2 with
// v = f' D (v[j] = sum over k of f[k - j] D[k]), and its dominating point,
// the likeliest white noise that takes the detector to the tie, is
// u = v ||D||^2 / (2 ||v||^2), at a distance t = ||D||^2 / (2 ||v||) from 0:
// the event's rate is about Q(t / sigma). That is the bias: the white noise
// shifted by u. (The least-norm noise whose equalised image is D / 2 also
// reaches the tie, but lies farther out: it is one of the half-space's
// points, and u the nearest.) On the ideal channel f = 1, v = D, u = D / 2,
// as for PR4. The likelihood ratio needs only the noise at the detector's
// input: <u, n> = a <v, n> = a <D, z>, a = ||D||^2 / (2 ||v||^2).
//
// The residual interference r of the trial's noiseless samples moves the
// tie: the detector prefers the wrong path where <z, D> > ||D||^2 / 2 -
// <r, D> = b, so each placed event's shift is (b / ||v||^2) v, and its term
// Q(b / (sigma ||v||)). On the ideal channel r = 0.
//
// The mixture, given the trial's written bits: unbiased a sixteenth of the
// trials; else one of the possible events (pattern, sign, start), with
// chance proportional to its union-bound term, its data errors times its
// Q. Its patterns are the search's whose terms reach a hundredth of the
// largest at the point's noise (at most 32: more cost each trial more than
// they narrow the interval). The paths still unmerged at the decision are
// left to the unbiased share: the targets' delays leave them less than a
// tenth of the rate at 1e-12. A trial's weight is that of the whole
// mixture, 1 / (1/16 + 15/16 sum over the possible events of their chance
// times the ratio of their shifted density to the true one); 1 where no
// event is possible.
//
// On the Lorentzian channel each trial is a stream of its own from silence,
// as a block is, its jitter drawn unbiased under its own number (from a key
// apart from the Monte Carlo blocks'); the jitter, and the interference
// beyond the single tie each event is shifted to, spread the weights
// somewhat more than on the ideal channel, but leave them exact.
#include "ber/blocks/block.h"
#include "ber/blocks/coded_data.h"
#include "ber/importance/importance.h"
#include "ber/importance/importance_weights.h"
#include "ber/noise/data_bits.h"
#include "ber/noise/gaussian.h"
#include "ber/sources/bit_channel.h"
#include "ber/sources/lorentzian_channel.h"
#include "ber/sources/target_channel.h"
#include "ber/theory/error_events.h"
#include "ber/theory/theory.h"
#include "channel/front_end.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int TargetTrialWarmup = 128;
constexpr int TargetTrialWindow = 256;
constexpr int TargetTrialTail = 128;
constexpr int TargetTrialSamples = TargetTrialWarmup + TargetTrialWindow + TargetTrialTail;
// The written bits reach past the samples as far as the Lorentzian channel
// reads them; in whole pairs of words, as the data bits are drawn.
constexpr int TargetTrialWords = ((TargetTrialSamples + LorentzianReach + 127) / 128) * 2;
constexpr int TargetTrialBits = TargetTrialWords * 64;
constexpr int TargetTrialsPerBlock = BlockBits / TargetTrialWindow;
// The last counted bit decided within the trial, at PR4's longest delay too;
// an event placed at the window's end shifts noise inside the trial.
static_assert(TargetTrialTail > ViterbiDetector::MaxDelay);
static_assert(TargetTrialTail >= MaxEventLength + MaxTargetTaps);
static_assert(NoiseChunk % TargetTrialSamples == 0);
static_assert(BlockBits % TargetTrialWindow == 0);
static_assert(MaxEventLength <= 32);

constexpr std::uint64_t TargetUnbiased = std::uint64_t{1} << 28;  // a sixteenth of 2^32
// Patterns whose union-bound term is below this share of the largest are
// left to the unbiased trials.
constexpr double KeptShare = 1e-2;
constexpr std::size_t MaxPatterns = 32;

// The noise filter from the sampler to the detector: f[i] takes white
// sample k - i to the detector's sample k.
std::vector<double> NoiseFilter(const BiasPlan& plan) {
    if (!plan.Channel.Lorentzian()) return {1.0};
    const std::vector<double>& w = plan.EqualiserDesign.Taps;
    std::vector<double> g = FrontEndNoiseColouring(plan.Channel.Filter);
    if (g.empty()) g = {1.0};
    std::vector<double> f(w.size() + g.size() - 1, 0.0);
    for (std::size_t i = 0; i < w.size(); ++i) {
        for (std::size_t l = 0; l < g.size(); ++l) f[i + l] += w[i] * g[l];
    }
    return f;
}

// One pattern of the mixture, as its + sign; the - sign negates D.
struct MixedEvent {
    std::uint32_t Mask = 0;  // the places e fixes, bit i for place i
    std::uint32_t Ones = 0;  // those of them written 1 under +e
    int Length = 0;
    std::vector<double> Difference;  // D[k - s], k = s ... s + Length + Memory - 1
    std::vector<float> Image;        // v[j - s] = (f' D)[j - s], j = s - reach ... s + Length + Memory - 1
    double Squared = 0;              // ||D||^2
    double ImageSquared = 0;         // ||v||^2
    double HalfDistance = 0;         // t = ||D||^2 / (2 ||v||)
    double LogShare = 0;             // ln of its union-bound term, its chance up to a constant
    int BitErrors = 0;
};

// The events of the target's search with their distances through the noise
// filter, the largest union-bound terms first.
std::vector<MixedEvent> FilteredEvents(const BiasPlan& plan, const std::vector<double>& filter) {
    const Target& target = plan.PrTarget;
    const EventSearch& search = SharedEventSearch(target);
    const int m = target.Memory();
    std::vector<MixedEvent> events;
    for (const ErrorEvent& e : search.Events) {
        if (e.BitErrors == 0) continue;
        MixedEvent x;
        x.Length = static_cast<int>(e.Pattern.size());
        x.BitErrors = e.BitErrors;
        for (int i = 0; i < x.Length; ++i) {
            if (e.Pattern[i] == 0) continue;
            x.Mask |= 1u << i;
            if (e.Pattern[i] > 0) x.Ones |= 1u << i;
        }
        x.Difference.assign(static_cast<std::size_t>(x.Length + m), 0.0);
        double dd = 0;
        for (int k = 0; k < x.Length + m; ++k) {
            double y = 0;
            for (int j = 0; j <= m; ++j) {
                if (k - j >= 0 && k - j < x.Length) y += target.Taps[j] * e.Pattern[k - j];
            }
            x.Difference[k] = -2 * LevelPerTap * y;
            dd += x.Difference[k] * x.Difference[k];
        }
        // v = f' D over the white samples that reach D's places.
        const int reach = static_cast<int>(filter.size()) - 1;
        double vv = 0;
        for (int j = -reach; j < x.Length + m; ++j) {
            double v = 0;
            for (int k = std::max(j, 0); k < x.Length + m && k - j <= reach; ++k) v += filter[k - j] * x.Difference[k];
            x.Image.push_back(static_cast<float>(v));
            vv += v * v;
        }
        x.Squared = dd;
        x.ImageSquared = vv;
        x.HalfDistance = dd / (2 * std::sqrt(vv));
        events.push_back(std::move(x));
    }
    return events;
}

// ln of the union bound sum over events of 2 * 2^-w * (data errors) *
// Q(t / sigma), each event's weight 2^-w taken from its mask.
double LogUnionTerms(std::vector<MixedEvent>& events, double sigma) {
    double total = -INFINITY;
    for (MixedEvent& x : events) {
        x.LogShare = std::log(static_cast<double>(x.BitErrors)) + LogGaussianQ(x.HalfDistance / sigma);
        const double multiplicity = std::ldexp(2.0, -std::popcount(x.Mask));
        total = LogAdd(total, std::log(multiplicity) + x.LogShare);
    }
    return total;
}

// ln Q(x) for x >= 0, within 20 % at 0 and 2 % from 2 on: phi(x) 2 / (x + sqrt(x^2 +
// 4)) (Birnbaum's): the odds of the events at a trial's places, computed
// for every place of every trial. Any odds keep the estimate unbiased, as
// long as the weights take the same.
double LogTail(double x) {
    constexpr double LogTwoOverRootTwoPi = -0.2257913526447274;  // ln(2 / sqrt(2 pi))
    return -0.5 * x * x + LogTwoOverRootTwoPi - std::log(x + std::sqrt(x * x + 4));
}

class TargetBias final : public BiasedBlocks {
public:
    TargetBias(const BiasPlan& plan, Simd simd)
        : plan_(plan),
          simd_(simd),
          memory_(plan.PrTarget.Memory()),
          filter_(NoiseFilter(plan)),
          reach_(static_cast<int>(filter_.size()) - 1),
          detector_(MakeDetector(DetectorKind::Viterbi, plan.ViterbiDelay, plan.PrTarget)),
          faults_(FaultSettings{.DcOffset = plan.DcOffset}, 0, {}),
          dataWords_(static_cast<std::size_t>(TargetTrialsPerBlock) * TargetTrialWords),
          noise_(NoiseChunk) {
        if (plan.Channel.Lorentzian()) {
            lorentzian_ = std::make_unique<LorentzianChannel>(plan.Channel, plan.EqualiserDesign, 0.0);
        }
        events_ = FilteredEvents(plan, filter_);
        LogUnionTerms(events_, plan.Sigma);
        // Kept by their whole terms, the sent bits' chance of them too.
        const auto term = [](const MixedEvent& x) { return x.LogShare - std::popcount(x.Mask) * std::numbers::ln2; };
        std::sort(events_.begin(), events_.end(),
                  [&](const MixedEvent& a, const MixedEvent& b) { return term(a) > term(b); });
        const double cut = events_.empty() ? 0 : term(events_.front()) + std::log(KeptShare);
        std::size_t kept = 0;
        while (kept < events_.size() && kept < MaxPatterns && term(events_[kept]) >= cut) ++kept;
        events_.resize(kept);
        logUnbiased_ = std::log(static_cast<double>(TargetUnbiased) * 0x1p-32);
        logBiased_ = std::log1p(-static_cast<double>(TargetUnbiased) * 0x1p-32);
    }

    WeightedBlock Run(std::uint64_t block) override {
        DrawDataWords(plan_.Key, block, dataWords_, DataCode::None, simd_, Stream::BiasedData);
        WeightedBlock result;
        result.Bits = BlockBits;
        const Gaussian gaussian(plan_.Sigma, plan_.ScaleExponent);
        constexpr int TrialsPerChunk = NoiseChunk / TargetTrialSamples;
        for (int t = 0; t < TargetTrialsPerBlock; ++t) {
            if (t % TrialsPerChunk == 0) {
                GaussianChunk(plan_.Key, Stream::BiasedNoise, Stream::BiasedNoiseTail, block,
                              static_cast<std::uint32_t>(t / TrialsPerChunk), plan_.Sigma, noise_.data(), simd_);
            }
            const float* noise = noise_.data() + (t % TrialsPerChunk) * TargetTrialSamples;
            const PhiloxWords choice = PhiloxAt(plan_.Key, Stream::BiasChoice, block, static_cast<std::uint32_t>(t));
            const std::uint64_t trial = block * TargetTrialsPerBlock + static_cast<std::uint64_t>(t);
            const ErrorTally tally = RunTrial(dataWords_.data() + t * TargetTrialWords, noise, choice, trial);
            result.Hits += tally;
            if (tally.Errors > 0) result.Weighted += tally.Errors * gaussian.Weight(LogWeight());
        }
        return result;
    }

private:
    // An event the trial's written bits allow: its pattern, place and sign,
    // and its shift's scale, b / ||v||^2 for the tie b: u = Scale v.
    struct Placed {
        int Event;
        int Start;
        int Sign;  // +1 or -1
        double Scale;
    };

    // The trial's samples without noise, into clean_: on the Lorentzian
    // channel its readback through the equaliser, with the trial's jitter.
    void CleanSamples(std::uint64_t trial) {
        TargetLevels(plan_.PrTarget, written_, 0, levels_);
        if (!lorentzian_) {
            clean_ = levels_;
            return;
        }
        lorentzian_->StartBlock(JitterKey(), trial, written_);
        lorentzian_->Samples(written_, 0, silence_, clean_);
    }

    RandomKey JitterKey() const { return {plan_.Key.Seed ^ JitterKeyFlip, plan_.Key.Point}; }

    // Simulates one trial and counts the errors in its window.
    ErrorTally RunTrial(const std::uint64_t* drawn, const float* noise, const PhiloxWords& choice,
                        std::uint64_t trial) {
        UnpackBits(std::span<const std::uint64_t>(drawn, TargetTrialWords), data_);
        PrecodeFor(plan_.PrTarget, data_, written_);
        std::fill(writtenWords_.begin(), writtenWords_.end(), 0);
        for (int k = 0; k < TargetTrialBits; ++k) writtenWords_[k / 64] |= std::uint64_t{written_[k]} << (k % 64);
        CleanSamples(trial);
        ListEvents();

        for (int p = 0; p < TargetTrialSamples; ++p) shifted_[p] = noise[p];
        if (choice[0] >= TargetUnbiased && !placed_.empty()) {
            // One of the possible events, with the odds of their terms.
            const double u = UniformOpen(choice[1], choice[2]) * shareSum_;
            std::size_t i = 0;
            for (double sum = share_[0]; sum < u && i + 1 < placed_.size(); sum += share_[++i]) {
            }
            const Placed& p = placed_[i];
            const MixedEvent& x = events_[p.Event];
            const auto scale = static_cast<float>(p.Sign * p.Scale);
            for (std::size_t j = 0; j < x.Image.size(); ++j) shifted_[p.Start - reach_ + j] += scale * x.Image[j];
        }

        // The noise at the detector's input, z = f * n from silence: the
        // equalised channel is linear in the noise, so its samples are the
        // noiseless ones plus z, as a second pass through it would give.
        if (lorentzian_) {
            for (int k = 0; k < TargetTrialSamples; ++k) {
                double z = 0;
                for (int i = 0; i <= reach_ && i <= k; ++i) z += filter_[i] * shifted_[k - i];
                atInput_[k] = static_cast<float>(z);
            }
        } else {
            atInput_ = shifted_;
        }
        samples_ = clean_;
        AddNoise(samples_, atInput_);
        if (!faults_.Empty()) faults_.AddTo(samples_, 0, 1);
        if (plan_.PrTarget.IsPr4()) Clip(samples_);
        detector_->Reset();
        detector_->Decide(samples_, decided_.data());
        const int delay = detector_->Latency();
        return CountErrors(std::span<const std::uint8_t>(data_).subspan(TargetTrialWarmup, TargetTrialWindow),
                           std::span<const std::uint8_t>(decided_).subspan(TargetTrialWarmup + delay, TargetTrialWindow));
    }

    // The written bits s ... s + 31.
    std::uint32_t WrittenAt(int s) const {
        const int w = s / 64, b = s % 64;
        std::uint64_t bits = writtenWords_[w] >> b;
        if (b > 0) bits |= writtenWords_[w + 1] << (64 - b);
        return static_cast<std::uint32_t>(bits);
    }

    // The events the trial's written bits allow, whose data errors can fall
    // in the window and whose shift stays inside the trial, each with its
    // shift and its chance's term. The residual interference r = clean -
    // levels moves the tie: the detector prefers the wrong path where
    // <z, D> > ||D||^2 / 2 - <r, D> = b', so the shift is u = (b' / ||v||^2) v
    // and the event's term Q(b' / (sigma ||v||)).
    void ListEvents() {
        placed_.clear();
        share_.clear();
        shareSum_ = 0;
        if (events_.empty()) return;
        for (int k = 0; k < TargetTrialSamples; ++k) residual_[k] = clean_[k] - levels_[k];
        const double sigma = plan_.Sigma;
        logShares_.clear();
        const int earliest = std::max(TargetTrialWarmup - MaxEventLength - MaxTargetTaps, 0);
        for (int s = earliest; s < TargetTrialWarmup + TargetTrialWindow; ++s) windows_[s] = WrittenAt(s);
        double top = -INFINITY;
        for (int e = 0; e < static_cast<int>(events_.size()); ++e) {
            const MixedEvent& x = events_[e];
            const int span = x.Length + memory_;
            const int first = std::max(TargetTrialWarmup - span + 1, reach_);
            const double norm = std::sqrt(x.ImageSquared), logErrors = std::log(static_cast<double>(x.BitErrors));
            for (int s = first; s < TargetTrialWarmup + TargetTrialWindow; ++s) {
                const std::uint32_t bits = windows_[s] & x.Mask;
                const int sign = bits == x.Ones ? 1 : bits == (x.Mask & ~x.Ones) ? -1 : 0;
                if (sign == 0) continue;
                if (!lorentzian_) {
                    // No interference: every place of the pattern alike.
                    placed_.push_back({e, s, sign, 0.5 * x.Squared / x.ImageSquared});
                    logShares_.push_back(x.LogShare);
                    top = std::max(top, x.LogShare);
                    continue;
                }
                double rd = 0;
                for (int k = 0; k < span; ++k) rd += residual_[s + k] * x.Difference[k];
                const double tie = std::max(0.0, 0.5 * x.Squared - sign * rd);
                placed_.push_back({e, s, sign, tie / x.ImageSquared});
                const double logShare = logErrors + LogTail(tie / (sigma * norm));
                logShares_.push_back(logShare);
                top = std::max(top, logShare);
            }
        }
        top_ = top;
        for (double logShare : logShares_) {
            share_.push_back(std::exp(logShare - top));
            shareSum_ += share_.back();
        }
    }

    // ln of p / q at the last trial's noise, q the whole mixture: the
    // ratio of shift u = b v is exp((b <v, n> - b^2 ||v||^2 / 2) / sigma^2),
    // and <v, n> = <D, z>.
    double LogWeight() {
        if (placed_.empty()) return 0;
        const double variance = static_cast<double>(plan_.Sigma) * plan_.Sigma;
        const double logShareSum = std::log(shareSum_);
        terms_.clear();
        terms_.push_back(logUnbiased_);
        for (std::size_t i = 0; i < placed_.size(); ++i) {
            const Placed& p = placed_[i];
            const MixedEvent& x = events_[p.Event];
            double dz = 0;
            for (int k = 0; k < x.Length + memory_; ++k) dz += x.Difference[k] * atInput_[p.Start + k];
            const double logRatio = (p.Sign * p.Scale * dz - 0.5 * p.Scale * p.Scale * x.ImageSquared) / variance;
            terms_.push_back(logBiased_ + logShares_[i] - top_ - logShareSum + logRatio);
        }
        const double largest = *std::max_element(terms_.begin(), terms_.end());
        double sum = 0;
        for (double t : terms_) sum += std::exp(t - largest);
        return -(largest + std::log(sum));
    }

    // The trials' jitter comes from a key of its own, apart from the Monte
    // Carlo blocks' of the same point.
    static constexpr std::uint32_t JitterKeyFlip = 0x9e3779b9u;

    BiasPlan plan_;
    Simd simd_;
    int memory_;
    std::vector<double> filter_;
    int reach_;  // the filter's: a shift at s begins reach_ samples before it
    std::unique_ptr<Detector> detector_;
    std::unique_ptr<LorentzianChannel> lorentzian_;
    AdditiveFaults faults_;
    std::vector<MixedEvent> events_;
    double logUnbiased_ = 0, logBiased_ = 0;
    std::vector<std::uint64_t> dataWords_;
    std::vector<float> noise_;
    std::array<std::uint8_t, TargetTrialBits> data_{}, written_{};
    std::array<std::uint8_t, TargetTrialSamples> decided_{};
    std::array<std::uint64_t, TargetTrialWords + 1> writtenWords_{};
    // The target's levels, the samples without noise, and with it; the
    // noise with its shift, and at the detector's input.
    std::array<float, TargetTrialSamples> levels_{}, clean_{}, samples_{}, shifted_{}, atInput_{};
    std::array<float, TargetTrialSamples> silence_{}, residual_{};
    std::vector<Placed> placed_;
    std::array<std::uint32_t, TargetTrialSamples> windows_{};  // the written bits s ... s + 31
    std::vector<double> logShares_;  // each placed event's term, as a logarithm
    double top_ = 0;                 // the largest of them
    std::vector<double> share_;  // each placed event's term over the largest
    double shareSum_ = 0;
    std::vector<double> terms_;  // the mixture's terms, as logarithms
};

}  // namespace

bool TakesTargetBias(const BiasPlan& plan) { return !plan.PrTarget.IsPr4() || plan.Channel.Lorentzian(); }

double LogTargetViterbiBer(const BiasPlan& plan) {
    // Without a filter the distances are the search's own.
    if (!plan.Channel.Lorentzian()) return std::log(TargetUnionBound(plan.PrTarget, plan.Sigma));
    std::vector<MixedEvent> events = FilteredEvents(plan, NoiseFilter(plan));
    return LogUnionTerms(events, plan.Sigma);
}

std::unique_ptr<BiasedBlocks> MakeTargetBias(const BiasPlan& plan, Simd simd) {
    return std::make_unique<TargetBias>(plan, simd);
}
