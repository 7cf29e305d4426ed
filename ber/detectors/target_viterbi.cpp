#include "ber/detectors/target_viterbi.h"

#include <stdexcept>

TargetViterbiDetector::TargetViterbiDetector(const Target& target, int delay)
    : trellis_(MakeTrellis(target)), delay_(delay) {
    if (delay < 0 || delay > MaxDelay) throw std::invalid_argument("Viterbi delay out of range");
}

void TargetViterbiDetector::Reset() {
    metric_.fill(0);
    survivor_.fill(0);
}

void TargetViterbiDetector::Decide(std::span<const float> samples, std::uint8_t* out) {
    const int states = trellis_.States;
    std::array<float, MaxStates> metric;
    std::array<std::uint64_t, MaxStates> survivor;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float y = samples[i];
        float smallest = 0;
        for (int s = 0; s < states; ++s) {
            const int p0 = trellis_.Predecessor(s, 0);
            const int p1 = trellis_.Predecessor(s, 1);
            const float e0 = y - trellis_.Level[static_cast<std::size_t>(2 * s)];
            const float e1 = y - trellis_.Level[static_cast<std::size_t>(2 * s + 1)];
            const float m0 = metric_[p0] + e0 * e0;
            const float m1 = metric_[p1] + e1 * e1;
            const bool one = m1 < m0;
            metric[s] = one ? m1 : m0;
            survivor[s] = ((one ? survivor_[p1] : survivor_[p0]) << 1) |
                          trellis_.DataBit[static_cast<std::size_t>(2 * s + (one ? 1 : 0))];
            if (s == 0 || metric[s] < smallest) smallest = metric[s];
        }
        int best = 0;
        for (int s = 0; s < states; ++s) {
            metric_[s] = metric[s] - smallest;
            survivor_[s] = survivor[s];
            if (metric_[s] < metric_[best]) best = s;
        }
        out[i] = static_cast<std::uint8_t>((survivor_[best] >> delay_) & 1u);
    }
}
