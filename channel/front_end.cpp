#include "channel/front_end.h"

#include "channel/decision.h"
#include "channel/recording.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>

namespace {

constexpr double Pi = std::numbers::pi;

// The Butterworth pulse's grid: 1/64 bit apart, the transform's 2^16 points
// spanning 1024 bits, of which the middle 2 x 128 are kept; beyond, the
// filtered pulse is the Lorentzian's tail, which varies too slowly there
// for the filter to change it by more than a thousandth of a unit.
constexpr int PerBit = 64;
constexpr int TransformPoints = 1 << 16;
constexpr int Span = 128;

struct ButterworthTable {
    std::vector<double> Values;  // at t = (i - Span PerBit) / PerBit after the peak's instant
    double PeakDelay = 0;        // where the filtered pulse peaks, bit periods after the transition
};

// The Butterworth filter's complex response at frequency f (bit rates).
std::complex<double> ButterworthResponse(int order, double cutoff, double f) {
    const std::complex<double> s(0, 2 * Pi * f);
    const double wc = 2 * Pi * cutoff;
    std::complex<double> h = 1;
    for (int k = 1; k <= order; ++k) {
        const std::complex<double> pole = wc * std::polar(1.0, Pi * (2 * k + order - 1) / (2 * order));
        h *= -pole / (s - pole);
    }
    return h;
}

ButterworthTable MakeButterworthTable(double density, int order, double cutoff) {
    const double a = density / 2;
    const int n = TransformPoints;
    const double df = static_cast<double>(PerBit) / n;
    std::vector<std::complex<double>> spectrum(n);
    for (int k = 0; k < n; ++k) {
        const double f = (k < n / 2 ? k : k - n) * df;
        const double lorentzian = PulseAmplitude * Pi * a * std::exp(-2 * Pi * a * std::abs(f));
        spectrum[k] = lorentzian * ButterworthResponse(order, cutoff, f);
    }
    Eigen::FFT<double> fft;
    std::vector<std::complex<double>> pulse;
    fft.inv(pulse, spectrum);
    // inv divides by n; the integral's step is df.
    const auto at = [&](int j) { return pulse[(j % n + n) % n].real() * n * df; };
    int peak = 0;
    for (int j = -n / 4; j < n / 4; ++j) {
        if (at(j) > at(peak)) peak = j;
    }
    // A parabola through the three samples about the peak places it between them.
    const double left = at(peak - 1), mid = at(peak), right = at(peak + 1);
    const double shift = 0.5 * (left - right) / (left - 2 * mid + right);
    ButterworthTable table;
    table.PeakDelay = (peak + shift) / PerBit;
    // The table is sampled on the transform's grid shifted by the peak's
    // fraction of a step, by cubic interpolation.
    table.Values.resize(2 * Span * PerBit + 1);
    for (std::size_t i = 0; i < table.Values.size(); ++i) {
        const double x = peak + shift + (static_cast<double>(i) - Span * PerBit);
        const int j = static_cast<int>(std::floor(x));
        const double u = x - j;
        const double p0 = at(j - 1), p1 = at(j), p2 = at(j + 1), p3 = at(j + 2);
        table.Values[i] = p1 + 0.5 * u * (p2 - p0 + u * (2 * p0 - 5 * p1 + 4 * p2 - p3 + u * (3 * (p1 - p2) + p3 - p0)));
    }
    return table;
}

std::shared_ptr<const std::vector<double>> ButterworthPulse(double density, int order, double cutoff) {
    static std::mutex mutex;
    static std::map<std::tuple<double, int, double>, std::shared_ptr<const std::vector<double>>> made;
    const std::lock_guard lock(mutex);
    auto& table = made[{density, order, cutoff}];
    if (!table) table = std::make_shared<const std::vector<double>>(MakeButterworthTable(density, order, cutoff).Values);
    return table;
}

// The filter's power response folded at the bit rate, on `points` frequencies
// (i + 1/2) / points - 1/2: the spectrum of the sampled noise over sigma^2.
std::vector<double> FoldedPower(const FrontEnd& frontEnd, int points) {
    // Order 1 falls as 1/f^2: 4096 images leave under 1e-4 of its power out.
    constexpr int Images = 4096;
    std::vector<double> folded(points, 0.0);
    for (int i = 0; i < points; ++i) {
        const double f = (i + 0.5) / points - 0.5;
        for (int m = -Images; m <= Images; ++m) {
            folded[i] += 1 / (1 + std::pow(std::abs(f + m) / frontEnd.Cutoff, 2 * frontEnd.Order));
        }
    }
    return folded;
}

// The colouring filter's half-length: its taps beyond 24 bits are below 1e-4
// of the middle one for every order and cut-off allowed.
constexpr int ColouringReach = 24;

}  // namespace

std::string FrontEndName(const FrontEnd& frontEnd) {
    switch (frontEnd.Kind) {
    case FrontEndKind::None: return "none";
    case FrontEndKind::IdealLowPass: return "lowpass";
    case FrontEndKind::Butterworth: break;
    }
    char cutoff[32];
    std::snprintf(cutoff, sizeof cutoff, "%.15g", frontEnd.Cutoff);
    return "butterworth:" + std::to_string(frontEnd.Order) + ":" + cutoff;
}

std::optional<FrontEnd> ParseFrontEnd(std::string_view text, std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::optional<FrontEnd> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (text == "none") return FrontEnd{FrontEndKind::None};
    if (text == "lowpass") return FrontEnd{FrontEndKind::IdealLowPass};
    constexpr std::string_view prefix = "butterworth:";
    if (!text.starts_with(prefix)) return fail("unknown front end");
    const std::string rest(text.substr(prefix.size()));
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) return fail("butterworth needs ORDER:CUTOFF, as butterworth:4:0.45");
    const std::string orderText = rest.substr(0, colon), cutoffText = rest.substr(colon + 1);
    char* end = nullptr;
    const long order = std::strtol(orderText.c_str(), &end, 10);
    if (orderText.empty() || *end != '\0' || order < MinButterworthOrder || order > MaxButterworthOrder) {
        return fail("the Butterworth order must be a whole number from 1 to 10");
    }
    const double cutoff = std::strtod(cutoffText.c_str(), &end);
    if (cutoffText.empty() || *end != '\0' || !std::isfinite(cutoff) || cutoff < MinButterworthCutoff ||
        cutoff > MaxButterworthCutoff) {
        return fail("the Butterworth cut-off must lie between 0.2 and 1 (of the bit rate)");
    }
    return FrontEnd{FrontEndKind::Butterworth, static_cast<int>(order), cutoff};
}

double LowPassTransitionResponse(double density, double t) {
    const double a = density / 2;
    return PulseAmplitude * a * (a - std::exp(-Pi * a) * (a * std::cos(Pi * t) - t * std::sin(Pi * t))) / (a * a + t * t);
}

TransitionPulse::TransitionPulse(double density, const FrontEnd& frontEnd) : density_(density), kind_(frontEnd.Kind) {
    if (kind_ == FrontEndKind::Butterworth) table_ = ButterworthPulse(density, frontEnd.Order, frontEnd.Cutoff);
}

double TransitionPulse::operator()(double t) const {
    switch (kind_) {
    case FrontEndKind::None: return TransitionResponse(density_, t);
    case FrontEndKind::IdealLowPass: return LowPassTransitionResponse(density_, t);
    case FrontEndKind::Butterworth: break;
    }
    const double x = (t + Span) * PerBit;
    const int i = static_cast<int>(std::floor(x));
    if (i < 1 || i + 2 >= static_cast<int>(table_->size())) return TransitionResponse(density_, t);
    const std::vector<double>& v = *table_;
    const double u = x - i;
    const double p0 = v[i - 1], p1 = v[i], p2 = v[i + 1], p3 = v[i + 2];
    return p1 + 0.5 * u * (p2 - p0 + u * (2 * p0 - 5 * p1 + 4 * p2 - p3 + u * (3 * (p1 - p2) + p3 - p0)));
}

std::vector<double> FrontEndNoiseColouring(const FrontEnd& frontEnd) {
    if (frontEnd.Kind != FrontEndKind::Butterworth) return {};
    static std::mutex mutex;
    static std::map<std::pair<int, double>, std::vector<double>> made;
    const std::lock_guard lock(mutex);
    std::vector<double>& taps = made[{frontEnd.Order, frontEnd.Cutoff}];
    if (!taps.empty()) return taps;
    constexpr int Points = 1024;
    const std::vector<double> folded = FoldedPower(frontEnd, Points);
    taps.assign(2 * ColouringReach + 1, 0.0);
    for (int l = -ColouringReach; l <= ColouringReach; ++l) {
        double sum = 0;
        for (int i = 0; i < Points; ++i) {
            const double f = (i + 0.5) / Points - 0.5;
            sum += std::sqrt(folded[i]) * std::cos(2 * Pi * f * l);
        }
        taps[l + ColouringReach] = sum / Points;
    }
    return taps;
}

std::vector<double> FrontEndNoiseCorrelation(const FrontEnd& frontEnd, int lags) {
    std::vector<double> rho(std::max(lags, 0), 0.0);
    if (lags > 0) rho[0] = 1;
    const std::vector<double> c = FrontEndNoiseColouring(frontEnd);
    if (c.empty()) return rho;
    // What the samples carry: the colouring filter's own autocorrelation.
    for (int k = 0; k < lags; ++k) {
        double sum = 0;
        for (std::size_t i = 0; i + k < c.size(); ++i) sum += c[i] * c[i + k];
        rho[k] = sum;
    }
    return rho;
}
