// Faults of the read channel that make a sliding window worth having. Each
// is off by default, takes its parameters in display units and bit periods,
// and is a function of continuous time t in bit periods, so that the
// error-rate engine (one sample a bit) and the scope (16 samples a bit) draw
// the very same faults. The additive ones are added before the clipping.
//
// - DC offset: a constant level added to every sample.
// - Baseline wander: a slow sinusoid of the given amplitude and period; its
//   phase is drawn afresh for every stretch of signal (every engine block).
// - Thermal asperity: transients that strike at random instants, on average
//   `Spacing` bits apart (a Poisson process); each jumps by `Amplitude` and
//   decays exponentially with time constant `Tau`. Overlapping ones add.
// - Sampling phase: every sample is taken `SamplingPhase` bit periods after
//   the bit instant, on the real dipulse 100 (sinc(t) - sinc(t - 2)) summed
//   over +-32 bits, which brings intersymbol interference.
#pragma once

#include <span>
#include <vector>

struct FaultSettings {
    double DcOffset = 0;           // display units
    double WanderAmplitude = 0;    // display units; 0 is off
    double WanderPeriod = 0;       // bit periods
    double AsperityAmplitude = 0;  // display units; 0 is off
    double AsperityTau = 0;        // bit periods
    double AsperitySpacing = 0;    // mean bit periods between strikes
    double SamplingPhase = 0;      // bit periods after the bit instant, -0.5 to 0.5

    bool HasDcOffset() const { return DcOffset != 0; }
    bool HasWander() const { return WanderAmplitude != 0; }
    bool HasAsperity() const { return AsperityAmplitude != 0; }
    bool HasSamplingPhase() const { return SamplingPhase != 0; }
    bool Any() const { return HasDcOffset() || HasWander() || HasAsperity() || HasSamplingPhase(); }
};

// The dipulse of one precoded 1 at time t bit periods after its bit instant:
// 100 (sinc(t) - sinc(t - 2)), sinc(x) = sin(pi x) / (pi x).
double Dipulse(double t);

// The span over which the sampling-phase channel sums dipulses: bits
// -DipulseSpan to +DipulseSpan around the sample, the frame's own span.
inline constexpr int DipulseSpan = 32;

// The weights by which the precoded bits c[k - j], j = -DipulseSpan ...
// DipulseSpan, make the sample taken `phase` bit periods after bit instant k:
// taps[j + DipulseSpan] = Dipulse(j + phase). At phase 0 they are exactly
// 100 at j = 0 and -100 at j = 2, and 0 elsewhere.
std::vector<double> SamplingTaps(double phase);

// The baseline wander at time t.
double BaselineWander(double amplitude, double period, double phase, double t);

// One asperity's contribution `age` bit periods after it struck (0 before).
double AsperityTransient(double amplitude, double tau, double age);

// One drawing of the additive faults over a stretch of signal: the offset, the
// wander with its phase, and the asperities with their strike times.
class AdditiveFaults {
public:
    AdditiveFaults() = default;
    // `strikes` in ascending order; those before the stretch still decay into
    // it. `pastLevel` is what strikes older than those listed left at
    // `pastTime` (before the first listed), decaying from there as they do.
    AdditiveFaults(const FaultSettings& settings, double wanderPhase, std::vector<double> strikes,
                   double pastLevel = 0, double pastTime = 0);

    // The sum of the faults at time t.
    double At(double t) const;

    // Adds At(t0 + i * step) to samples[i], in one sweep: the wander by
    // rotating a phasor, the asperities by a running exponential, both within
    // a few units in the last place of At.
    void AddTo(std::span<float> samples, double t0, double step) const;

    bool Empty() const { return dc_ == 0 && wanderAmplitude_ == 0 && asperityAmplitude_ == 0; }

private:
    double dc_ = 0;
    double wanderAmplitude_ = 0, wanderPeriod_ = 1, wanderPhase_ = 0;
    double asperityAmplitude_ = 0, asperityTau_ = 1;
    double pastLevel_ = 0, pastTime_ = 0;
    std::vector<double> strikes_;
};
