/*
 * Detects bits with a Viterbi search whose branch costs subtract a prediction of the noise, made
 * from each surviving path's own past noise. MakeNpmlBranches turns the target's trellis and the
 * predictor into one table of levels, filters and cost terms, which the constructor stores. Decide
 * then runs the search, keeping metrics, survivors and noise histories from call to call until
 * Reset clears them.
 */
#include "ber/detectors/npml.h"

#include <cmath>
#include <stdexcept>

std::vector<NpmlBranch> MakeNpmlBranches(const Trellis& trellis, const NoisePredictor& predictor) {
    const int order = predictor.Order;
    if (order < 0 || order > MaxPredictorOrder) throw std::invalid_argument("NPML predictor order out of range");
    if (predictor.DataDependent && trellis.Memory + 1 < PredictorPatternBits) {
        throw std::invalid_argument("data-dependent NPML needs a target of 3 taps or more");
    }
    std::vector<NpmlBranch> branches(trellis.Level.size());
    for (int s = 0; s < trellis.States; ++s) {
        for (int b = 0; b < 2; ++b) {
            NpmlBranch& branch = branches[static_cast<std::size_t>(2 * s + b)];
            branch.Level = trellis.Level[static_cast<std::size_t>(2 * s + b)];
            // With order 0 the defaults remain: no mean or taps, scale 1 and offset 0, so the cost
            // is the plain squared distance.
            if (order == 0) continue;
            // The branch writes c[k] = s & 1 and knows c[k - j] for j up to
            // the memory: the state's bits and the one that leaves.
            const int bits = s | (b << trellis.Memory);
            // For a memory of 2, s = 2 and b = 1 give bits = 6. The mask drops the oldest bits of
            // longer targets.
            const PredictorFilter& f = predictor.For(bits & (PredictorPatterns - 1));
            branch.Mean = static_cast<float>(f.Mean);
            if (predictor.DataDependent) {
                branch.Scale = static_cast<float>(1 / f.ErrorVariance);
                branch.Offset = static_cast<float>(std::log(f.ErrorVariance));
            }
            for (int i = 0; i < order; ++i) branch.Taps[static_cast<std::size_t>(i)] = static_cast<float>(f.Taps[static_cast<std::size_t>(i)]);
        }
    }
    return branches;
}

// `branches_` is built from `trellis_`, so the members have to stay declared in that order.
NpmlDetector::NpmlDetector(const Target& target, int delay, const NoisePredictor& predictor)
    : trellis_(MakeTrellis(target)), delay_(delay), order_(predictor.Order),
      branches_(MakeNpmlBranches(trellis_, predictor)) {
    if (delay < 0 || delay > MaxDelay) throw std::invalid_argument("NPML delay out of range");
}

void NpmlDetector::Reset() {
    metric_.fill(0);
    survivor_.fill(0);
    for (auto& h : history_) h.fill(0);
}

void NpmlDetector::Decide(std::span<const float> samples, std::uint8_t* out) {
    const int states = trellis_.States;
    // Each old state feeds two new ones, so new paths are built aside and copied back once all
    // states are done.
    std::array<float, MaxStates> metric;
    std::array<std::uint64_t, MaxStates> survivor;
    std::array<std::array<float, MaxPredictorOrder>, MaxStates> history;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float y = samples[i];
        float smallest = 0;
        int best = 0;
        for (int s = 0; s < states; ++s) {
            float m[2], noise[2];
            int from[2];
            for (int b = 0; b < 2; ++b) {
                from[b] = trellis_.Predecessor(s, b);
                const NpmlBranch& branch = branches_[static_cast<std::size_t>(2 * s + b)];
                noise[b] = y - branch.Level;
                float predicted = branch.Mean;
                for (int j = 0; j < order_; ++j) {
                    // The vector lanes add these terms in the same order; another order could
                    // round differently and change decisions.
                    predicted += branch.Taps[static_cast<std::size_t>(j)] * history_[from[b]][static_cast<std::size_t>(j)];
                }
                const float e = noise[b] - predicted;
                m[b] = metric_[from[b]] + (e * e * branch.Scale + branch.Offset);
            }
            const int b = m[1] < m[0] ? 1 : 0;
            metric[s] = m[b];
            survivor[s] = (survivor_[from[b]] << 1) | trellis_.DataBit[static_cast<std::size_t>(2 * s + b)];
            history[s][0] = noise[b];
            for (int j = 1; j < order_; ++j) {
                history[s][static_cast<std::size_t>(j)] = history_[from[b]][static_cast<std::size_t>(j - 1)];
            }
            if (s == 0 || metric[s] < smallest) {
                smallest = metric[s];
                best = s;
            }
        }
        for (int s = 0; s < states; ++s) {
            // Only differences between metrics matter, and subtracting the smallest stops them
            // growing until single precision loses those differences.
            metric_[s] = metric[s] - smallest;
            survivor_[s] = survivor[s];
            history_[s] = history[s];
        }
        // After a reset the first `delay_` outputs are 0, the survivors' initial bits.
        out[i] = static_cast<std::uint8_t>((survivor_[best] >> delay_) & 1u);
    }
}
