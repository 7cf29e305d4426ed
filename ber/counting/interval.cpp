/*
 * Turns counts of bits, errors and error events into an interval for the error rate.
 * ErrorRateInterval takes Poisson limits on the event count from GammaQuantile, which inverts
 * GammaP by iteration; GammaP in turn picks a series or a continued fraction by where x lies
 * against a + 1. No state is kept between calls.
 */
#include "ber/counting/interval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// P(a, x) by its power series, for x < a + 1.
double GammaSeries(double a, double x) {
    double term = 1.0 / a, sum = term;
    // As x < a + 1, the factor x / (a + n) is below 1 from n = 1 on, so the terms shrink from the
    // start.
    for (double n = 1; n < 1e7; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term < sum * 1e-16) break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Q(a, x) = 1 - P(a, x) by its continued fraction (modified Lentz), for
// x >= a + 1.
double GammaFraction(double a, double x) {
    constexpr double Tiny = 1e-300;
    double b = x + 1 - a, c = 1 / Tiny, d = 1 / b, h = d;
    for (double n = 1; n < 1e7; ++n) {
        const double an = -n * (n - a);
        b += 2;
        d = an * d + b;
        // A zero here would make the reciprocal below infinite.
        if (std::fabs(d) < Tiny) d = Tiny;
        c = b + an / c;
        if (std::fabs(c) < Tiny) c = Tiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < 1e-16) break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

double GammaP(double a, double x) {
    if (x <= 0) return 0;
    return x < a + 1 ? GammaSeries(a, x) : 1 - GammaFraction(a, x);
}

double GammaQuantile(double p, double a) {
    // Newton steps from the mean, kept inside a shrinking bracket by
    // bisection wherever a step would leave it.
    double low = 0, high = 2 * a + 50;
    while (GammaP(a, high) < p) high *= 2;
    double x = std::min(a, 0.5 * high);
    for (int i = 0; i < 200; ++i) {
        const double f = GammaP(a, x) - p;
        if (f == 0) return x;
        (f < 0 ? low : high) = x;
        const double density = std::exp((a - 1) * std::log(x) - x - std::lgamma(a));
        double next = density > 0 ? x - f / density : 0.5 * (low + high);
        // Negated so that a NaN step also falls back to bisection.
        if (!(next > low && next < high)) next = 0.5 * (low + high);
        if (std::fabs(next - x) <= 1e-14 * x) return next;
        x = next;
    }
    return x;
}

RateInterval ErrorRateInterval(std::uint64_t bits, std::uint64_t errors, std::uint64_t events,
                               double confidence) {
    if (bits == 0) return {0, 1};
    const double tail = (1 - confidence) / 2;
    const double n = static_cast<double>(bits);
    const double k = static_cast<double>(events);
    const double perEvent = events > 0 ? static_cast<double>(errors) / k : 1.0;
    const double low = events > 0 ? GammaQuantile(tail, k) / n : 0.0;
    // With no events at 95 % this is the 0.975-quantile of shape 1, -ln 0.025 = 3.69, so 10^9 bits
    // give an upper limit of 3.69e-9.
    const double high = GammaQuantile(1 - tail, k + 1) / n;
    return {std::min(1.0, low * perEvent), std::min(1.0, high * perEvent)};
}
