#include "ber/theory/recording_theory.h"

#include "ber/theory/theory.h"
#include "channel/decision.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How many of the residual taps are enumerated, beside the two of the
// target: 2^12 patterns.
constexpr int EnumeratedTaps = 12;

}  // namespace

double MatchedFilterBound(double distance, double sigma) { return GaussianQ(distance / (2 * sigma)); }

double MatchedFilterSnrDb(double distance, double ber) {
    // Q falls monotonically: halve the interval of its argument until it
    // pins the argument to double precision.
    double low = 0, high = 40;
    for (int i = 0; i < 100; ++i) {
        const double middle = 0.5 * (low + high);
        (GaussianQ(middle) > ber ? low : high) = middle;
    }
    // Q(distance / (2 sigma)) = ber at sigma = distance / (2 x).
    return 20 * std::log10(PulseAmplitude * 2 * low / distance);
}

double EqualisedThresholdBer(const Equaliser& eq, double sigma) {
    // The data bit of sample k is c[k] xor c[k - 2]; the other delays make
    // its interference. The largest taps are enumerated, the rest add their
    // mean (the bits are 1 half the time) and their variance to the noise's.
    std::vector<double> others;
    for (int u = eq.FirstDelay; u < eq.FirstDelay + static_cast<int>(eq.Response.size()); ++u) {
        if (u != 0 && u != 2) others.push_back(eq.ResponseAt(u));
    }
    std::sort(others.begin(), others.end(), [](double a, double b) { return std::fabs(a) > std::fabs(b); });
    const std::size_t enumerated = std::min<std::size_t>(EnumeratedTaps, others.size());
    double restMean = 0, restVariance = 0;
    for (std::size_t i = enumerated; i < others.size(); ++i) {
        restMean += 0.5 * others[i];
        restVariance += 0.25 * others[i] * others[i];
    }
    const double s = std::sqrt(sigma * sigma * eq.NoiseEnhancement + restVariance);

    // The interference of every pattern of the enumerated bits.
    std::vector<double> interference{restMean};
    for (std::size_t i = 0; i < enumerated; ++i) {
        const std::size_t n = interference.size();
        for (std::size_t j = 0; j < n; ++j) interference.push_back(interference[j] + others[i]);
    }

    const double threshold = DecisionThreshold;
    double sum = 0;
    for (int c0 = 0; c0 <= 1; ++c0) {
        for (int c2 = 0; c2 <= 1; ++c2) {
            const double level = c0 * eq.ResponseAt(0) + c2 * eq.ResponseAt(2);
            for (double isi : interference) {
                const double mean = level + isi;
                if (c0 == c2) {
                    // A 0: wrong where the noise carries the sample past either threshold.
                    sum += GaussianQ((threshold - mean) / s) + GaussianQ((threshold + mean) / s);
                } else {
                    // A 1: wrong where it stays between them; written without
                    // the difference of two numbers near 1.
                    const double m = std::fabs(mean);
                    sum += GaussianQ((m - threshold) / s) - GaussianQ((m + threshold) / s);
                }
            }
        }
    }
    return sum / (4.0 * static_cast<double>(interference.size()));
}

std::optional<double> LorentzianTheory(DetectorKind kind, const LorentzianPoint& point, double sigma) {
    switch (kind) {
    case DetectorKind::Threshold:
        if (point.Jitter == 0) return EqualisedThresholdBer(point.Design, sigma);
        return MatchedFilterBound(point.ContinuousTimeDistance, sigma);
    case DetectorKind::Viterbi:
    case DetectorKind::Npml:
    case DetectorKind::DdNpml: return MatchedFilterBound(point.ContinuousTimeDistance, sigma);
    case DetectorKind::SlidingWindow: return std::nullopt;
    }
    return std::nullopt;
}

const char* LorentzianTheoryLabel(DetectorKind kind, bool jitter) {
    switch (kind) {
    case DetectorKind::Threshold:
        return jitter ? "continuous-time matched-filter bound of the channel without jitter"
                      : "exact over the equaliser's residual ISI";
    case DetectorKind::Viterbi:
    case DetectorKind::Npml:
    case DetectorKind::DdNpml:
        return jitter ? "continuous-time matched-filter bound of the channel without jitter"
                      : "continuous-time matched-filter bound, which no detector beats";
    case DetectorKind::SlidingWindow: return "";
    }
    return "";
}
