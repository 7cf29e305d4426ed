// Importance sampling for the fixed threshold: every sample shifted onto the
// nearest boundary of its own error region and weighted on its own (see
// importance.h). A block is BlockBits samples of one stream from the zero
// state; the threshold has no memory, so none of them is warm-up.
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
#include <vector>

namespace {

constexpr int Words = BlockBits / 64;
constexpr int Counters = NoiseChunk / 4;  // BiasChoice counters a chunk, a word a sample

// The error region of a sample with mean m (its level plus the offset) lies
// beyond +-50 for a 0 and within them for a 1; the shift moves the mean onto
// the point of the region nearest to it (0 when the mean lies inside).
double NearestInside(double low, double high) { return std::clamp(0.0, low, high); }

class ThresholdBias final : public BiasedBlocks {
public:
    ThresholdBias(const BiasPlan& plan, Simd simd)
        : plan_(plan),
          simd_(simd),
          faults_(FaultSettings{.DcOffset = plan.DcOffset}, 0, {}),
          dataWords_(Words),
          precodedWords_(Words),
          data_(BlockBits),
          precoded_(BlockBits),
          decided_(BlockBits),
          samples_(NoiseChunk),
          noise_(NoiseChunk) {
        const double d = plan.DcOffset, sigma = plan.Sigma;
        constexpr double Boundary = DecisionThreshold;
        up_ = std::max(0.0, Boundary - d);
        down_ = -std::max(0.0, Boundary + d);
        // The two tails of a 0 in proportion to their chances.
        const double logUp = LogGaussianQ((Boundary - d) / sigma);
        const double logDown = LogGaussianQ((Boundary + d) / sigma);
        upOdds_ = ChoiceOdds(1 / (1 + std::exp(logDown - logUp)));
        high_ = NearestInside(-Boundary - PulseAmplitude - d, Boundary - PulseAmplitude - d);
        low_ = NearestInside(PulseAmplitude - Boundary - d, PulseAmplitude + Boundary - d);
    }

    WeightedBlock Run(std::uint64_t block) override {
        DataBits(plan_.Key, block, dataWords_, simd_, Stream::BiasedData);
        Precode(dataWords_, precodedWords_);
        UnpackBits(dataWords_, data_);
        UnpackBits(precodedWords_, precoded_);
        const Gaussian gaussian(plan_.Sigma, plan_.ScaleExponent);

        double weighted = 0;
        for (int start = 0; start < BlockBits; start += NoiseChunk) {
            const auto chunk = static_cast<std::uint32_t>(start / NoiseChunk);
            GaussianChunk(plan_.Key, Stream::BiasedNoise, Stream::BiasedNoiseTail, block, chunk, plan_.Sigma,
                          noise_.data(), simd_);
            PhiloxRun(plan_.Key, Stream::BiasChoice, block, chunk * Counters, Counters,
                      {choice_[0].data(), choice_[1].data(), choice_[2].data(), choice_[3].data()}, simd_);
            Pr4Levels(precoded_, start, samples_);
            for (int i = 0; i < NoiseChunk; ++i) {
                noise_[i] += static_cast<float>(Shift(samples_[i], i));
            }
            AddNoise(samples_, noise_);
            faults_.AddTo(samples_, 0, 1);
            Clip(samples_);
            detector_.Decide(samples_, decided_.data() + start);
            for (int i = 0; i < NoiseChunk; ++i) {
                const int p = start + i;
                if (decided_[p] == data_[p]) continue;
                // The sample's level, again, from the precoded bits.
                const int level = precoded_[p] - (p >= 2 ? precoded_[p - 2] : 0);
                const double n = noise_[i];
                double logMixture;
                if (level == 0) {
                    logMixture = LogAdd(upOdds_.LogFirst + gaussian.LogRatio(up_, n),
                                        upOdds_.LogSecond + gaussian.LogRatio(down_, n));
                } else {
                    logMixture = gaussian.LogRatio(level > 0 ? high_ : low_, n);
                }
                weighted += gaussian.Weight(-logMixture);
            }
        }
        return {BlockBits, CountErrors(data_, decided_), weighted};
    }

private:
    // The shift of sample i of the chunk with noise-free level `level`.
    double Shift(float level, int i) const {
        if (level > 0) return high_;
        if (level < 0) return low_;
        return choice_[i % 4][i / 4] < upOdds_.Threshold ? up_ : down_;
    }

    BiasPlan plan_;
    Simd simd_;
    AdditiveFaults faults_;
    ThresholdDetector detector_;
    double up_ = 0, down_ = 0, high_ = 0, low_ = 0;  // the shifts of a 0 (two) and of a +100 and a -100
    ChoiceOdds upOdds_;
    std::vector<std::uint64_t> dataWords_, precodedWords_;
    std::vector<std::uint8_t> data_, precoded_, decided_;
    std::vector<float> samples_, noise_;
    alignas(64) std::array<std::array<std::uint32_t, Counters>, 4> choice_{};
};

}  // namespace

std::unique_ptr<BiasedBlocks> MakeThresholdBias(const BiasPlan& plan, Simd simd) {
    return std::make_unique<ThresholdBias>(plan, simd);
}
