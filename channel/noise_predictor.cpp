#include "channel/noise_predictor.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <stdexcept>

PredictorTraining::PredictorTraining(int order) : order_(order) {
    if (order < MinPredictorOrder || order > MaxPredictorOrder) {
        throw std::invalid_argument("a noise predictor has an order of 1 to 4");
    }
}

void PredictorTraining::Add(std::span<const float> noise, std::span<const std::uint8_t> written) {
    if (noise.size() != written.size()) throw std::invalid_argument("the noise and its bits differ in length");
    Stretch s;
    s.Noise.assign(noise.begin(), noise.end());
    s.Pattern.resize(noise.size());
    for (std::size_t k = 0; k < noise.size(); ++k) {
        int pattern = 0;
        for (int j = 0; j < PredictorPatternBits && static_cast<std::size_t>(j) <= k; ++j) {
            pattern |= (written[k - static_cast<std::size_t>(j)] & 1) << j;
        }
        s.Pattern[k] = static_cast<std::uint8_t>(pattern);
    }
    stretches_.push_back(std::move(s));
}

namespace {

// The samples of a stretch that have all their predecessors and their full
// pattern within it.
std::size_t FirstUsable(int order) { return static_cast<std::size_t>(std::max(order, PredictorPatternBits - 1)); }

}  // namespace

NoisePredictor PredictorTraining::Plain() const {
    const int p = order_;
    std::vector<double> r(static_cast<std::size_t>(p + 1), 0.0);
    std::uint64_t n = 0;
    for (const Stretch& s : stretches_) {
        for (std::size_t k = FirstUsable(p); k < s.Noise.size(); ++k) {
            for (int j = 0; j <= p; ++j) r[static_cast<std::size_t>(j)] += double{s.Noise[k]} * s.Noise[k - static_cast<std::size_t>(j)];
            ++n;
        }
    }
    NoisePredictor predictor;
    predictor.Order = p;
    predictor.TrainingBits = n;
    if (n == 0) throw std::invalid_argument("a noise predictor needs training samples");
    for (double& v : r) v /= static_cast<double>(n);
    predictor.NoiseVariance = r[0];
    Eigen::MatrixXd toeplitz(p, p);
    Eigen::VectorXd right(p);
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < p; ++j) toeplitz(i, j) = r[static_cast<std::size_t>(std::abs(i - j))];
        right(i) = r[static_cast<std::size_t>(i + 1)];
    }
    const Eigen::VectorXd a = toeplitz.ldlt().solve(right);
    PredictorFilter f;
    f.Taps.assign(a.data(), a.data() + p);
    f.ErrorVariance = r[0] - a.dot(right);
    f.Samples = n;
    predictor.Filters.push_back(f);
    return predictor;
}

NoisePredictor PredictorTraining::DataDependent() const {
    const int p = order_;
    NoisePredictor predictor = Plain();
    const PredictorFilter plain = predictor.Filters[0];
    predictor.DataDependent = true;
    // For each pattern the least-squares fit of n[k] by a constant and
    // n[k - 1] ... n[k - p]: the normal equations of the rows (1, n[k - 1],
    // ..., n[k - p], n[k]) of its samples. The plain predictor is the fit
    // with the constant 0 and the same taps for all, so no pattern's error
    // comes out above what the plain predictor leaves it.
    std::vector<Eigen::MatrixXd> moments(PredictorPatterns, Eigen::MatrixXd::Zero(p + 2, p + 2));
    std::array<std::uint64_t, PredictorPatterns> count{};
    Eigen::VectorXd row(p + 2);
    for (const Stretch& s : stretches_) {
        for (std::size_t k = FirstUsable(p); k < s.Noise.size(); ++k) {
            row(0) = 1;
            for (int i = 1; i <= p; ++i) row(i) = s.Noise[k - static_cast<std::size_t>(i)];
            row(p + 1) = s.Noise[k];
            moments[s.Pattern[k]].selfadjointView<Eigen::Lower>().rankUpdate(row);
            ++count[s.Pattern[k]];
        }
    }
    predictor.Filters.clear();
    for (int q = 0; q < PredictorPatterns; ++q) {
        // Fewer samples than would pin the fit down: the plain predictor.
        if (count[q] < static_cast<std::uint64_t>(16 * (p + 2))) {
            predictor.Filters.push_back(plain);
            continue;
        }
        const Eigen::MatrixXd m = Eigen::MatrixXd(moments[q].selfadjointView<Eigen::Lower>()) /
                                  static_cast<double>(count[q]);
        const Eigen::MatrixXd normal = m.topLeftCorner(p + 1, p + 1);
        const Eigen::VectorXd cross = m.col(p + 1).head(p + 1);
        const Eigen::VectorXd c = normal.ldlt().solve(cross);
        PredictorFilter f;
        f.Mean = c(0);
        f.Taps.assign(c.data() + 1, c.data() + 1 + p);
        f.ErrorVariance = std::max(m(p + 1, p + 1) - c.dot(cross), 1e-12);
        f.Samples = count[q];
        predictor.Filters.push_back(f);
    }
    return predictor;
}
