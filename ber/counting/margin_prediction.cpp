#include "ber/counting/margin_prediction.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// ln Q(x), also where Q(x) itself would underflow.
double LogQ(double x) {
    if (x < 30) return std::log(0.5 * std::erfc(x / std::numbers::sqrt2));
    // The asymptotic series, to well below a part in 10^6 from x = 30 on.
    const double r = 1 / (x * x);
    return -x * x / 2 - std::log(x * std::sqrt(2 * std::numbers::pi)) +
           std::log1p(-r + 3 * r * r - 15 * r * r * r);
}

// ln(Q(a) - Q(b)) for a < b.
double LogQBetween(double a, double b) {
    const double la = LogQ(a);
    return la + std::log1p(-std::exp(LogQ(b) - la));
}

struct Bin {
    double Low, High, Count;
};

// The margins in [0, level) and the Gaussian centred on 1.
class TailFit {
public:
    TailFit(std::vector<Bin> bins, double level) : bins_(std::move(bins)), level_(level) {}

    // The log-likelihood of spread s = e^t, the margins taken as drawn from
    // the Gaussian cut to [0, level).
    double LogLikelihood(double t) const {
        const double s = std::exp(t);
        const double whole = LogQBetween((1 - level_) / s, 1 / s);
        double sum = 0;
        for (const Bin& b : bins_) {
            if (b.Count > 0)
                sum += b.Count * (LogQBetween((1 - b.High) / s, (1 - b.Low) / s) - whole);
        }
        return sum;
    }

    // ln of the Gaussian's mass below 0 over its mass in [0, level).
    double LogBelowZeroPerTail(double t) const {
        const double s = std::exp(t);
        return LogQ(1 / s) - LogQBetween((1 - level_) / s, 1 / s);
    }

private:
    std::vector<Bin> bins_;
    double level_;
};

// The maximum of a function with one hump on [a, b], by golden sections.
template <typename F>
double Maximise(const F& f, double a, double b) {
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = f(c), fd = f(d);
    while (b - a > 1e-7) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = f(d);
        }
    }
    return (a + b) / 2;
}

}  // namespace

std::optional<MarginPrediction> PredictFromMargins(const MarginTally& margins,
                                                   const ErrorTally& errors,
                                                   const EventSpectrum& events) {
    const double level = margins.Scale.Units(margins.Scale.TailSteps);
    if (margins.Bits == 0 || level <= 0) return std::nullopt;
    std::vector<Bin> bins;
    double fitMargins = 0;
    for (int b = margins.Scale.Bin(0); b < margins.Scale.Bin(margins.Scale.TailSteps); ++b) {
        const auto count = static_cast<double>(margins.Tail[static_cast<std::size_t>(b)]);
        bins.push_back({MarginBinEdge(b), MarginBinEdge(b + 1), count});
        fitMargins += count;
    }
    if (fitMargins < MinFitMargins) return std::nullopt;

    const TailFit fit(std::move(bins), level);
    const auto likelihood = [&](double t) { return fit.LogLikelihood(t); };
    const double t = Maximise(likelihood, std::log(0.01), std::log(2.0));

    MarginPrediction p;
    p.Spread = std::exp(t);
    p.FitLevel = level;
    p.FitMargins = static_cast<std::uint64_t>(fitMargins);
    const double logBelowZero =
        std::log(fitMargins / static_cast<double>(margins.Bits)) + fit.LogBelowZeroPerTail(t);
    p.BelowZero = std::exp(logBelowZero);

    // The scatter of ln(rate): the spread's, from the likelihood's
    // curvature, the count in the fit's range (Poisson), and the errors per
    // event (their sample variance over the events).
    constexpr double h = 1e-3;
    const double curvature = (likelihood(t + h) - 2 * likelihood(t) + likelihood(t - h)) / (h * h);
    const double slope =
        (fit.LogBelowZeroPerTail(t + h) - fit.LogBelowZeroPerTail(t - h)) / (2 * h);
    double variance = (curvature < 0 ? slope * slope / -curvature : 0) + 1 / fitMargins;

    p.ErrorsPerEvent = 2;
    if (errors.Events >= MinEventsForRatio) {
        const auto n = static_cast<double>(errors.Events);
        p.ErrorsPerEvent = static_cast<double>(errors.Errors) / n;
        p.CountedErrorsPerEvent = true;
        double square = 0;
        for (int k = 0; k < EventSpectrum::MaxErrors; ++k) {
            square += static_cast<double>(events.ByErrors[static_cast<std::size_t>(k)]) * (k + 1) *
                      (k + 1);
        }
        const double spread = std::max(0.0, square / n - p.ErrorsPerEvent * p.ErrorsPerEvent);
        variance += spread / n / (p.ErrorsPerEvent * p.ErrorsPerEvent);
    }
    p.Ber = p.BelowZero * p.ErrorsPerEvent;
    const double width = 1.96 * std::sqrt(variance);
    p.Low = p.Ber * std::exp(-width);
    p.High = p.Ber * std::exp(width);
    return p;
}
