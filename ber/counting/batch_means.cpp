/*
 * Keeps a running mean and sum of squared deviations, so that no block's rate needs storing, and
 * turns them into an interval on request.
 */
#include "ber/counting/batch_means.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void BatchMeans::Add(double rate) {
    ++count_;
    const double delta = rate - mean_;
    mean_ += delta / static_cast<double>(count_);
    // One factor is the deviation from the old mean, the other from the new, so mean_ must be
    // updated in between. Rates 1 and 3 give 2 * (3 - 2) = 2, the sum of squares about 2.
    squares_ += delta * (rate - mean_);
}

std::optional<double> BatchMeans::HalfWidth() const {
    if (count_ < 2) return std::nullopt;
    const double n = static_cast<double>(count_);
    // Dividing by n - 1 gives the variance of one block's rate, and by n again that of the mean.
    const double standardError = std::sqrt(squares_ / (n - 1) / n);
    return StudentQuantile975(n - 1) * standardError;
}

std::optional<RateInterval> BatchMeans::Interval() const {
    const std::optional<double> half = HalfWidth();
    if (!half) return std::nullopt;
    return RateInterval{std::max(0.0, mean_ - *half), mean_ + *half};
}

double StudentQuantile975(double dof) {
    constexpr double P = 0.975;
    if (dof <= 1) return std::tan(std::numbers::pi * (P - 0.5));
    if (dof <= 2) return (2 * P - 1) / std::sqrt(2 * P * (1 - P));
    constexpr double z = 1.959963984540054;  // the normal distribution's 0.975 quantile
    const double z2 = z * z;
    const double g1 = z * (z2 + 1) / 4;
    const double g2 = z * ((5 * z2 + 16) * z2 + 3) / 96;
    const double g3 = z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / 384;
    const double g4 = z * ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) / 92160;
    return z + (g1 + (g2 + (g3 + g4 / dof) / dof) / dof) / dof;
}
