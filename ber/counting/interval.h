// The confidence interval of a measured bit error rate, 95 % unless asked.
//
// Errors come in bursts, so they are not independent trials and a binomial
// interval on the error count would be too narrow. Error events, errors more
// than EventGap bits apart, are close to independent and rare: their count
// is Poisson. The interval is the exact Poisson (Garwood) interval on the
// event count k over the n bits, which is Clopper-Pearson's in the limit of
// rare events; at 95 %,
//     lower = G(0.025; k) / n,   upper = G(0.975; k + 1) / n,
// with G(p; a) the p-quantile of the gamma distribution of shape a (lower is
// 0 when k = 0), scaled by the measured errors per event, errors / k (by 1
// when there is no event).
#pragma once

#include <cstdint>

struct RateInterval {
    double Low = 0;
    double High = 0;
};

RateInterval ErrorRateInterval(std::uint64_t bits, std::uint64_t errors, std::uint64_t events,
                               double confidence = 0.95);

// The p-quantile of the gamma distribution of shape a and scale 1, a > 0.
double GammaQuantile(double p, double a);

// The regularized lower incomplete gamma function P(a, x).
double GammaP(double a, double x);
