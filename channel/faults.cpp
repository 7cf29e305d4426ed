#include "channel/faults.h"

#include "channel/decision.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

double Sinc(double x) {
    if (x == 0) return 1;
    const double a = std::numbers::pi * x;
    return std::sin(a) / a;
}

}  // namespace

double Dipulse(double t) { return PulseAmplitude * (Sinc(t) - Sinc(t - 2)); }

std::vector<double> SamplingTaps(double phase) {
    std::vector<double> taps(2 * DipulseSpan + 1, 0.0);
    if (phase == 0) {
        // Exact at the bit instants, where sin(pi j) would leave residues.
        taps[DipulseSpan] = PulseAmplitude;
        taps[DipulseSpan + 2] = -PulseAmplitude;
        return taps;
    }
    for (int j = -DipulseSpan; j <= DipulseSpan; ++j) taps[j + DipulseSpan] = Dipulse(j + phase);
    return taps;
}

double BaselineWander(double amplitude, double period, double phase, double t) {
    return amplitude * std::sin(2 * std::numbers::pi * t / period + phase);
}

double AsperityTransient(double amplitude, double tau, double age) {
    return age < 0 ? 0.0 : amplitude * std::exp(-age / tau);
}

AdditiveFaults::AdditiveFaults(const FaultSettings& settings, double wanderPhase,
                               std::vector<double> strikes, double pastLevel, double pastTime)
    : dc_(settings.DcOffset) {
    if (settings.HasWander()) {
        wanderAmplitude_ = settings.WanderAmplitude;
        wanderPeriod_ = settings.WanderPeriod;
        wanderPhase_ = wanderPhase;
    }
    if (settings.HasAsperity()) {
        asperityAmplitude_ = settings.AsperityAmplitude;
        asperityTau_ = settings.AsperityTau;
        strikes_ = std::move(strikes);
        pastLevel_ = pastLevel;
        pastTime_ = pastTime;
    }
}

double AdditiveFaults::At(double t) const {
    double v = dc_;
    if (wanderAmplitude_ != 0) v += BaselineWander(wanderAmplitude_, wanderPeriod_, wanderPhase_, t);
    if (pastLevel_ != 0 && t >= pastTime_) v += pastLevel_ * std::exp(-(t - pastTime_) / asperityTau_);
    for (double strike : strikes_) {
        if (strike > t) break;
        v += AsperityTransient(asperityAmplitude_, asperityTau_, t - strike);
    }
    return v;
}

void AdditiveFaults::AddTo(std::span<float> samples, double t0, double step) const {
    // The wander is a phasor turned by one step a sample, set right from the
    // sine itself every Reanchor samples so that rounding cannot build up.
    constexpr std::size_t Reanchor = 1024;
    const bool wander = wanderAmplitude_ != 0;
    const double omega = wander ? 2 * std::numbers::pi / wanderPeriod_ : 0;
    const std::complex<double> turn = std::polar(1.0, omega * step);
    std::complex<double> phasor;

    // The asperities are one running sum: everything struck so far decays by
    // the same factor each step, and a new strike adds its own decayed jump.
    const bool asperity = asperityAmplitude_ != 0 && (!strikes_.empty() || pastLevel_ != 0);
    const double decay = asperity ? std::exp(-step / asperityTau_) : 0;
    double level = 0;
    std::size_t next = 0;
    bool pastPending = pastLevel_ != 0;

    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = t0 + i * step;
        double v = dc_;
        if (wander) {
            if (i % Reanchor == 0) phasor = std::polar(wanderAmplitude_, omega * t + wanderPhase_);
            v += phasor.imag();
            phasor *= turn;
        }
        if (asperity) {
            level *= decay;
            if (pastPending && pastTime_ <= t) {
                level += pastLevel_ * std::exp(-(t - pastTime_) / asperityTau_);
                pastPending = false;
            }
            for (; next < strikes_.size() && strikes_[next] <= t; ++next) {
                level += AsperityTransient(asperityAmplitude_, asperityTau_, t - strikes_[next]);
            }
            v += level;
        }
        samples[i] = static_cast<float>(samples[i] + v);
    }
}
