// Importance sampling for the Viterbi detector: short trials, each with one
// event drawn from a mixture over its window of counted bits (see
// importance.h).
//
// A trial is a stream of its own, precoded from the zero state and decided
// from the detector's cold start: TrialWarmup bits whose errors are not
// counted, the TrialWindow counted bits, and TrialTail bits more so that the
// last counted bit is decided with the full delay. A path from the cold
// start could reach the window unmerged only through TrialWarmup / 2 zero
// data bits in a row of one interleave, a chance of 2^-64.
//
// The mixture, given the trial's data, and with R = floor(delay / 2):
// - unbiased, a sixteenth of the trials;
// - a closed event (s, L), 1 <= L <= R, errors at s and s + 2L, of which at
//   least one lies in the window, possible where data bits s + 2, ...,
//   s + 2L - 2 are 0: chosen uniformly among the possible ones; the noise
//   shifted by 50 toward the flipped path at s and at s + 2L;
// - an open path (k, c) at a bit k of the window: data bits k + 2, ...,
//   k + 2R set to 0 and bit k so that the precoded bit c_k is c; the noise
//   at k shifted toward the flipped path by 50, less the DC offset on its
//   side (no less than 0). k is uniform over the window, c takes the odds
//   of the two sides' tails.
// The closed events and the open paths share the trials in proportion to
// the rates theory expects of them, each at least an eighth of the biased
// trials. A trial's weight is p / q of its data and noise under the whole
// mixture: 1 / (1/16 + sum over the closed events of their chance times the
// ratio of their shifted noise density to the true one + sum over the open
// paths that the data allow of their chance times 2^(R + 1) times their
// noise ratio).
#include "ber/blocks/block.h"
#include "ber/importance/importance.h"
#include "ber/importance/importance_weights.h"
#include "ber/noise/data_bits.h"
#include "ber/noise/gaussian.h"
#include "ber/sources/bit_channel.h"
#include "ber/theory/theory.h"
#include "channel/decision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int TrialWarmup = 128;
constexpr int TrialWindow = 256;
constexpr int TrialTail = 128;
constexpr int TrialSamples = TrialWarmup + TrialWindow + TrialTail;
constexpr int TrialWords = TrialSamples / 64;
constexpr int TrialsPerBlock = BlockBits / TrialWindow;
constexpr int MaxSteps = ViterbiDetector::MaxDelay / 2;  // R at the longest delay
static_assert(TrialTail > ViterbiDetector::MaxDelay);
static_assert(TrialWarmup >= 2 * MaxSteps + 2);  // the earliest closed event starts inside the trial
static_assert(NoiseChunk % TrialSamples == 0);
static_assert(BlockBits % TrialWindow == 0);

constexpr double HalfLevel = PulseAmplitude / 2.0;  // the shift toward a path 100 away
constexpr std::uint64_t Unbiased = std::uint64_t{1} << 28;  // a sixteenth of 2^32

struct ClosedEvent {
    int Start;
    int Length;  // L
};

class ViterbiBias final : public BiasedBlocks {
public:
    ViterbiBias(const BiasPlan& plan, Simd simd)
        : plan_(plan),
          simd_(simd),
          steps_(plan.ViterbiDelay / 2),
          detector_(plan.ViterbiDelay),
          faults_(FaultSettings{.DcOffset = plan.DcOffset}, 0, {}),
          dataWords_(static_cast<std::size_t>(TrialsPerBlock) * TrialWords),
          noise_(NoiseChunk) {
        const double sigma = plan.Sigma, d = plan.DcOffset;
        // The open paths' two sides: flipping a precoded 0 raises the
        // sample's level by 100, so that the flip wins where the noise
        // exceeds 50 less the offset; flipping a 1 lowers it.
        const double logRise = LogGaussianQ((HalfLevel - d) / sigma);
        const double logFall = LogGaussianQ((HalfLevel + d) / sigma);
        openShift_ = {std::max(0.0, HalfLevel - d), -std::max(0.0, HalfLevel + d)};
        zeroOdds_ = ChoiceOdds(1 / (1 + std::exp(logFall - logRise)));

        // The two families in proportion to the rates theory expects.
        const double logOpen = -steps_ * std::numbers::ln2 + std::log(0.5) + LogAdd(logRise, logFall);
        const double logClosed = std::log(4.0) + LogGaussianQ(PulseAmplitude * std::numbers::sqrt2 / 2 / sigma);
        const double openShare = steps_ == 0 ? 1 : std::clamp(1 / (1 + std::exp(logClosed - logOpen)), 0.125, 0.875);
        const double biased = 0x1p32 - static_cast<double>(Unbiased);
        closedThreshold_ = Unbiased + static_cast<std::uint64_t>(std::round((1 - openShare) * biased));
        logUnbiased_ = std::log(static_cast<double>(Unbiased) * 0x1p-32);
        logClosed_ = std::log(static_cast<double>(closedThreshold_ - Unbiased) * 0x1p-32);
        logOpen_ = std::log((0x1p32 - static_cast<double>(closedThreshold_)) * 0x1p-32);
    }

    WeightedBlock Run(std::uint64_t block) override {
        DataBits(plan_.Key, block, dataWords_, simd_, Stream::BiasedData);
        WeightedBlock result;
        result.Bits = BlockBits;
        const Gaussian gaussian(plan_.Sigma, plan_.ScaleExponent);
        constexpr int TrialsPerChunk = NoiseChunk / TrialSamples;
        for (int t = 0; t < TrialsPerBlock; ++t) {
            if (t % TrialsPerChunk == 0) {
                GaussianChunk(plan_.Key, Stream::BiasedNoise, Stream::BiasedNoiseTail, block,
                              static_cast<std::uint32_t>(t / TrialsPerChunk), plan_.Sigma, noise_.data(), simd_);
            }
            const float* noise = noise_.data() + (t % TrialsPerChunk) * TrialSamples;
            const PhiloxWords choice = PhiloxAt(plan_.Key, Stream::BiasChoice, block, static_cast<std::uint32_t>(t));
            const ErrorTally tally = RunTrial(dataWords_.data() + t * TrialWords, noise, choice);
            result.Hits += tally;
            if (tally.Errors > 0) result.Weighted += tally.Errors * gaussian.Weight(LogWeight(gaussian));
        }
        return result;
    }

private:
    // Simulates one trial and counts the errors in its window.
    ErrorTally RunTrial(const std::uint64_t* drawn, const float* noise, const PhiloxWords& choice) {
        std::array<std::uint64_t, TrialWords> words, precoded;
        std::copy(drawn, drawn + TrialWords, words.begin());
        std::fill(shift_.begin(), shift_.end(), 0.0f);
        if (choice[0] >= closedThreshold_) {
            // An open path: its bit k and the steps after it set, from the
            // precoded bit two before k, which they leave as it was.
            const int k = TrialWarmup + static_cast<int>(UniformIndex(choice[1], choice[2], TrialWindow));
            const int c = choice[3] < zeroOdds_.Threshold ? 0 : 1;
            Precode(words, precoded);
            SetBit(words, k, c ^ Bit(precoded, k - 2));
            for (int j = 1; j <= steps_; ++j) SetBit(words, k + 2 * j, 0);
            shift_[k] = static_cast<float>(openShift_[c]);
        }
        Precode(words, precoded);
        UnpackBits(words, data_);
        UnpackBits(precoded, precoded_);
        for (int p = TrialSamples - 1; p >= 0; --p) {
            zeros_[p] = data_[p] ? 0 : 1 + (p + 2 < TrialSamples ? zeros_[p + 2] : 0);
        }
        closedListed_ = false;
        if (choice[0] >= Unbiased && choice[0] < closedThreshold_) {
            ListClosedEvents();
            const ClosedEvent e = closed_[UniformIndex(choice[1], choice[2], static_cast<std::uint32_t>(closed_.size()))];
            const float toward = static_cast<float>(ClosedShift(e.Start));
            shift_[e.Start] = toward;
            shift_[e.Start + 2 * e.Length] = -toward;
        }

        Pr4Levels(precoded_, 0, samples_);
        for (int p = 0; p < TrialSamples; ++p) shifted_[p] = noise[p] + shift_[p];
        AddNoise(samples_, shifted_);
        if (!faults_.Empty()) faults_.AddTo(samples_, 0, 1);
        Clip(samples_);
        detector_.Reset();
        detector_.Decide(samples_, decided_.data());
        const int delay = detector_.Latency();
        return CountErrors(std::span<const std::uint8_t>(data_).subspan(TrialWarmup, TrialWindow),
                           std::span<const std::uint8_t>(decided_).subspan(TrialWarmup + delay, TrialWindow));
    }

    // The closed events the trial's data allow, with an error in the window.
    void ListClosedEvents() {
        if (closedListed_) return;
        closed_.clear();
        for (int s = TrialWarmup - 2 * steps_; s < TrialWarmup + TrialWindow; ++s) {
            for (int length = 1; length <= steps_ && (length == 1 || zeros_[s + 2] >= length - 1); ++length) {
                const int end = s + 2 * length;
                if (s >= TrialWarmup || (end >= TrialWarmup && end < TrialWarmup + TrialWindow)) {
                    closed_.push_back({s, length});
                }
            }
        }
        closedListed_ = true;
    }

    // The shift at bit s toward the path with the precoded bits flipped from s.
    double ClosedShift(int s) const { return precoded_[s] ? -HalfLevel : HalfLevel; }

    // ln of p / q at the last trial's data and noise, q the whole mixture:
    // the logarithms of its terms first, then their sum about the largest.
    double LogWeight(const Gaussian& gaussian) {
        ListClosedEvents();
        terms_.clear();
        terms_.push_back(logUnbiased_);
        if (!closed_.empty()) {
            const double perClosed = logClosed_ - std::log(static_cast<double>(closed_.size()));
            for (const ClosedEvent& e : closed_) {
                const double mu = ClosedShift(e.Start);
                terms_.push_back(perClosed + gaussian.LogRatio(mu, shifted_[e.Start]) +
                                 gaussian.LogRatio(-mu, shifted_[e.Start + 2 * e.Length]));
            }
        }
        const double perOpen =
            logOpen_ - std::log(static_cast<double>(TrialWindow)) + (steps_ + 1) * std::numbers::ln2;
        for (int k = TrialWarmup; k < TrialWarmup + TrialWindow; ++k) {
            if (steps_ > 0 && zeros_[k + 2] < steps_) continue;
            const int c = precoded_[k];
            const double odds = c == 0 ? zeroOdds_.LogFirst : zeroOdds_.LogSecond;
            terms_.push_back(perOpen + odds + gaussian.LogRatio(openShift_[c], shifted_[k]));
        }
        const double largest = *std::max_element(terms_.begin(), terms_.end());
        double sum = 0;
        for (double t : terms_) sum += std::exp(t - largest);
        return -(largest + std::log(sum));
    }

    static int Bit(const std::array<std::uint64_t, TrialWords>& words, int p) { return (words[p / 64] >> (p % 64)) & 1; }
    static void SetBit(std::array<std::uint64_t, TrialWords>& words, int p, int value) {
        const std::uint64_t mask = std::uint64_t{1} << (p % 64);
        words[p / 64] = value ? words[p / 64] | mask : words[p / 64] & ~mask;
    }

    BiasPlan plan_;
    Simd simd_;
    int steps_;  // R
    ViterbiDetector detector_;
    AdditiveFaults faults_;
    std::array<double, 2> openShift_{};  // for a precoded 0 and a 1
    ChoiceOdds zeroOdds_;
    std::uint64_t closedThreshold_ = 0;  // choice words from Unbiased up to it take a closed event
    double logUnbiased_ = 0, logClosed_ = 0, logOpen_ = 0;
    std::vector<std::uint64_t> dataWords_;
    std::vector<float> noise_;
    std::array<std::uint8_t, TrialSamples> data_{}, precoded_{}, decided_{};
    std::array<int, TrialSamples> zeros_{};  // data bits of 0 in a row from p, every other bit
    std::array<float, TrialSamples> shift_{}, shifted_{}, samples_{};  // the shifts, the noise with them, the samples
    std::vector<ClosedEvent> closed_;
    bool closedListed_ = false;  // closed_ holds the last trial's
    std::vector<double> terms_;  // the mixture's terms, as logarithms
};

}  // namespace

std::unique_ptr<BiasedBlocks> MakeViterbiBias(const BiasPlan& plan, Simd simd) {
    return std::make_unique<ViterbiBias>(plan, simd);
}
