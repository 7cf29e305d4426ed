// The channel's levels and the detectors' decision rules, shared by the live
// scope and the error-rate engine: one rule, one copy. Standard library only.
#pragma once

#include <cstdlib>

// An isolated dipulse peaks at this many display units, and a noise-free
// sample at a bit instant is 0 or +-PulseAmplitude.
inline constexpr int PulseAmplitude = 100;
// Every received sample is clipped to +-ClipLimit, last.
inline constexpr float ClipLimit = 158.0f;

// The sliding window reaches from its centre - WindowHalfWidth to its centre
// + WindowHalfWidth; a sample decides 0 when it lies less than
// DecisionThreshold from the centre. The fixed threshold is the same rule
// with the centre held at 0.
inline constexpr int WindowHalfWidth = 100;
inline constexpr int DecisionThreshold = 50;

// Clips a received value to the channel's limits.
inline float ClipSample(float v) { return v > ClipLimit ? ClipLimit : v < -ClipLimit ? -ClipLimit : v; }

struct Decision {
    int Bit;     // the decided bit
    int Center;  // the window's centre afterwards
};

// Decides a sampled value f (truncated toward zero) against a window centred
// on `center`, and moves the window just far enough to put f on its edge if f
// fell outside it. Inline and written as plain selects: the engine runs it
// once a bit, and whether the window moves is a coin flip to a branch
// predictor.
inline Decision SlideWindow(int center, int f) {
    const int bit = std::abs(center - f) >= DecisionThreshold ? 1 : 0;
    int moved = center;
    if (f <= center - WindowHalfWidth) moved = f + WindowHalfWidth;
    if (f >= center + WindowHalfWidth) moved = f - WindowHalfWidth;
    return {bit, moved};
}

// The fixed threshold: 1 when the truncated sample lies at least
// DecisionThreshold from zero.
inline int ThresholdDecision(int f) { return std::abs(f) >= DecisionThreshold ? 1 : 0; }
