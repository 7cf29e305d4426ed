// The read channel's front end: the filter between the head and the sampler.
//
// - The ideal low-pass at half the bit rate (the default). The Lorentzian
//   transition h(t) = A a^2 / (a^2 + t^2), a = D / 2, has the spectrum
//   A pi a exp(-2 pi a |f|); cut at |f| = 1/2 its inverse transform
//   integrates in closed form:
//       g(t) = A a (a - exp(-pi a) (a cos(pi t) - t sin(pi t))) / (a^2 + t^2).
//   Noise that is white in the Nyquist band stays white at the samples, with
//   the same sigma, so the SNR keeps the ideal channel's formula.
// - A Butterworth filter of order N and cut-off Fc (a fraction of the bit
//   rate), with its phase: the transition's response is the product of the
//   two spectra inverse-transformed on a fine grid, its time origin moved to
//   the filtered pulse's peak (where the timing loop of a drive would put
//   the sampler). The noise after it is coloured: the samples' noise has the
//   autocorrelation sigma^2 rho[k], rho[k] = integral of |H(f)|^2
//   cos(2 pi f k) df, the filter's power response folded at the bit rate.
// - None: the readback sampled as it comes from the head, the channel of
//   files saved before the front end existed.
//
// Time runs in bit periods, frequency in multiples of the bit rate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FrontEndKind { None, IdealLowPass, Butterworth };

struct FrontEnd {
    FrontEndKind Kind = FrontEndKind::IdealLowPass;
    int Order = 0;      // Butterworth only
    double Cutoff = 0;  // Butterworth only, a fraction of the bit rate

    bool operator==(const FrontEnd&) const = default;
};

inline constexpr int MinButterworthOrder = 1, MaxButterworthOrder = 10;
inline constexpr double MinButterworthCutoff = 0.2, MaxButterworthCutoff = 1;
inline constexpr const char* FrontEndChoices = "none, lowpass, butterworth:ORDER:CUTOFF";

// "none", "lowpass", "butterworth:4:0.45": the command line's spelling.
std::string FrontEndName(const FrontEnd& frontEnd);
// Reads that spelling; nullopt with `why` set where it is not one. Ranges
// are checked here: the order 1 to 10, the cut-off 0.2 to 1 of the bit rate.
std::optional<FrontEnd> ParseFrontEnd(std::string_view text, std::string* why = nullptr);

// The ideal low-pass's response to a Lorentzian transition, in closed form.
double LowPassTransitionResponse(double density, double t);

// A transition's response after the front end, for one density.
class TransitionPulse {
public:
    TransitionPulse(double density, const FrontEnd& frontEnd);
    double operator()(double t) const;
    FrontEndKind Kind() const { return kind_; }

private:
    double density_;
    FrontEndKind kind_;
    // Butterworth: the response on a grid of Step bit periods from -Span to
    // Span, shared by every pulse of the same filter and density.
    std::shared_ptr<const std::vector<double>> table_;
};

// The autocorrelation of the sampled noise over sigma^2, lags 0 ... lags - 1:
// 1, 0, 0, ... unless the front end colours the noise.
std::vector<double> FrontEndNoiseCorrelation(const FrontEnd& frontEnd, int lags);

// The filter that makes the sampled noise from independent samples: taps
// c[0 ... 2L] whose own autocorrelation is the noise's (the square root of
// the folded power response, shifted to be causal). Empty for white noise.
std::vector<double> FrontEndNoiseColouring(const FrontEnd& frontEnd);
