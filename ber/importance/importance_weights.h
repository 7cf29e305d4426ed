// The arithmetic that both biases share: the likelihood ratios of shifted
// Gaussian noise in logarithms, random choices whose odds are exactly those
// the weights assume, and the scaling of the weights into a double's range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

// Noise of standard deviation sigma, shifted by mu: the ratio of the shifted
// density to the unshifted one at n, q(n) / p(n) = exp((mu n - mu^2 / 2) / sigma^2),
// as its logarithm; and a weight exp(logWeight) divided by 2^scaleExponent.
class Gaussian {
public:
    Gaussian(double sigma, int scaleExponent)
        : variance_(sigma * sigma), logScale_(scaleExponent * std::numbers::ln2) {}

    double LogRatio(double mu, double n) const { return (mu * n - 0.5 * mu * mu) / variance_; }
    double Weight(double logWeight) const { return std::exp(logWeight - logScale_); }

private:
    double variance_;
    double logScale_;
};

// A choice between two ways with the odds p : 1 - p, drawn by comparing a
// random 32-bit word with Threshold; the odds as the weights must take them
// are those of the threshold, p rounded to a multiple of 2^-32 (and kept
// from 0 and 1, so that neither way is ever impossible).
struct ChoiceOdds {
    ChoiceOdds() = default;
    explicit ChoiceOdds(double p) {
        const double t = std::clamp(std::round(p * 0x1p32), 1.0, 0x1p32 - 1);
        Threshold = static_cast<std::uint64_t>(t);
        LogFirst = std::log(t * 0x1p-32);
        LogSecond = std::log1p(-t * 0x1p-32);
    }

    std::uint64_t Threshold = 1u << 31;  // a word below it takes the first way
    double LogFirst = -std::numbers::ln2;
    double LogSecond = -std::numbers::ln2;
};

// One of n choices (n >= 1), uniform to within n / 2^64, from two random
// words.
inline std::uint32_t UniformIndex(std::uint32_t high, std::uint32_t low, std::uint32_t n) {
    const std::uint64_t u = (static_cast<std::uint64_t>(high) << 32) | low;
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(u) * n) >> 64);
}
