#include "ber/detectors/target_viterbi.h"

#include <algorithm>
#include <stdexcept>

static_assert(TargetViterbiDetector::TraceBits + TargetViterbiDetector::MaxDelay < 128);

TargetViterbiDetector::TargetViterbiDetector(const Target& target, int delay)
    : trellis_(MakeTrellis(target)), delay_(delay) {
    if (delay < 0 || delay > MaxDelay) throw std::invalid_argument("Viterbi delay out of range");
}

void TargetViterbiDetector::Reset() {
    metric_.fill(0);
    branches_.fill(0);
    steps_ = 0;
}

void TargetViterbiDetector::Decide(std::span<const float> samples, std::uint8_t* out) {
    if (samples.size() % TraceBits != 0) {
        throw std::invalid_argument("the Viterbi detector takes whole pairs of words");
    }
    const int states = trellis_.States;
    std::array<float, MaxStates> metric;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float y = samples[i];
        std::uint32_t ones = 0;
        for (int s = 0; s < states; ++s) {
            const float e0 = y - trellis_.Level[static_cast<std::size_t>(2 * s)];
            const float e1 = y - trellis_.Level[static_cast<std::size_t>(2 * s + 1)];
            const float m0 = metric_[trellis_.Predecessor(s, 0)] + e0 * e0;
            const float m1 = metric_[trellis_.Predecessor(s, 1)] + e1 * e1;
            const bool one = m1 < m0;
            metric[s] = one ? m1 : m0;
            ones |= std::uint32_t{one} << s;
        }
        std::copy(metric.begin(), metric.begin() + states, metric_.begin());
        branches_[steps_ % History] = ones;
        ++steps_;
        if (steps_ % WordSteps != 0) continue;

        int best = 0;
        for (int s = 0; s < states; ++s) {
            if (metric_[s] < metric_[best]) best = s;
        }
        const float smallest = metric_[best];
        for (int s = 0; s < states; ++s) metric_[s] -= smallest;
        if (steps_ % TraceBits != 0) continue;

        // Back from the last step to the sample whose bit the first word's
        // first place holds; out + i is the last place.
        const auto last = static_cast<std::int64_t>(steps_) - 1;
        const std::int64_t first = last - TraceBits + 1 - delay_;
        int s = best;
        for (std::int64_t k = last; k >= first; --k) {
            const int b = k < 0 ? 0 : static_cast<int>((branches_[static_cast<std::size_t>(k % History)] >> s) & 1);
            if (k < first + TraceBits) {
                out[i - static_cast<std::size_t>(first + TraceBits - 1 - k)] =
                    k < 0 ? 0 : trellis_.DataBit[static_cast<std::size_t>(2 * s + b)];
            }
            s = trellis_.Predecessor(s, b);
        }
    }
}
