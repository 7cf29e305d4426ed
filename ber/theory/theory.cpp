/*
 * Turns a noise deviation into closed-form error rates and their captions. The threshold and
 * Viterbi rates are summed as natural logarithms, through LogGaussianQ and LogAdd, so tiny tails
 * survive. TheoreticalBer returns plain probabilities, and its cases must stay in step with
 * TheoryLabel's.
 */
#include "ber/theory/theory.h"

#include "channel/decision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double GaussianQ(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

double LogGaussianQ(double x) {
    // Q(x) = 1 - Q(-x); log1p keeps the small tail that rounding near 1 would lose.
    if (x < 0) return std::log1p(-GaussianQ(-x));
    if (x < 30) return std::log(GaussianQ(x));
    // The asymptotic series Q(x) = phi(x) / x (1 - 1/x^2 + 3/x^4 - 15/x^6 + ...),
    // good to 1e-12 from x = 30.
    const double r = 1 / (x * x);
    const double series = 1 - r * (1 - r * (3 - r * (15 - r * 105)));
    return -0.5 * x * x - std::log(x * std::sqrt(2 * std::numbers::pi)) + std::log(series);
}

double LogAdd(double a, double b) {
    const double high = std::max(a, b);
    // Both terms are zero probabilities here; going on would subtract infinities and give NaN.
    if (high == -HUGE_VAL) return high;
    return high + std::log1p(std::exp(std::min(a, b) - high));
}

double LogThresholdBer(double sigma, double d) {
    const double nearer = LogAdd(LogGaussianQ((DecisionThreshold - d) / sigma),
                                 LogGaussianQ((DecisionThreshold + d) / sigma));
    const double beyond = LogAdd(LogGaussianQ((DecisionThreshold + PulseAmplitude - d) / sigma),
                                 LogGaussianQ((DecisionThreshold + PulseAmplitude + d) / sigma));
    // Factors 3/4 N - B/4 as 3/4 N (1 - B / 3N). Each tail in B is smaller than its partner in N,
    // so the logarithm's argument stays above 2/3.
    return std::log(0.75) + nearer + std::log1p(-std::exp(beyond - nearer) / 3);
}

double LogViterbiBer(double sigma, int delay, double d) {
    const double half = PulseAmplitude / 2.0;
    const double closed = std::log(4.0) + LogGaussianQ(PulseAmplitude * std::numbers::sqrt2 / 2 / sigma);
    // Integer division: delays 32 and 33 both give 2^-16.
    const double open = -(delay / 2) * std::numbers::ln2 + std::log(0.5) +
                        LogAdd(LogGaussianQ((half - d) / sigma), LogGaussianQ((half + d) / sigma));
    return LogAdd(closed, open);
}

double SigmaForSnr(double snrDb) { return PulseAmplitude * std::pow(10.0, -snrDb / 20.0); }

std::optional<double> TheoreticalBer(DetectorKind kind, double sigma, int viterbiDelay) {
    switch (kind) {
    // Leaves out the -0.5 Q(150/sigma) term that LogThresholdBer keeps.
    case DetectorKind::Threshold: return 1.5 * GaussianQ(DecisionThreshold / sigma);
    case DetectorKind::Viterbi: return std::exp(LogViterbiBer(sigma, viterbiDelay));
    case DetectorKind::SlidingWindow:
    case DetectorKind::Npml:
    case DetectorKind::DdNpml: return std::nullopt;
    }
    return std::nullopt;
}

std::string TheoryLabel(DetectorKind kind, int viterbiDelay) {
    switch (kind) {
    case DetectorKind::Threshold: return "1.5 Q(50/sigma)";
    case DetectorKind::Viterbi: {
        const int steps = viterbiDelay / 2;
        // Below a delay of 2 the factor is 1 and is not written.
        return "4 Q(70.7/sigma) + " + (steps > 0 ? "2^-" + std::to_string(steps) + " " : std::string()) +
               "Q(50/sigma), union bound and unmerged paths";
    }
    case DetectorKind::SlidingWindow:
    case DetectorKind::Npml:
    case DetectorKind::DdNpml: return "";
    }
    return "";
}
