/*
 * Maps an SNR to a noise sigma, and a sigma to a closed-form bit error rate; the labels spell out
 * its numbers as text, so they must change with the constants.
 */
#include "ber/theory.h"

#include "channel/decision.h"

#include <cmath>
#include <numbers>

// erfc keeps its precision far into the tail, where 1 - erf would round to 0.
double GaussianQ(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

double SigmaForSnr(double snrDb) { return PulseAmplitude * std::pow(10.0, -snrDb / 20.0); }

std::optional<double> TheoreticalBer(DetectorKind kind, double sigma) {
    switch (kind) {
    case DetectorKind::Threshold: return 1.5 * GaussianQ(DecisionThreshold / sigma);
    case DetectorKind::Viterbi:
        return 4 * GaussianQ(PulseAmplitude * std::numbers::sqrt2 / 2 / sigma);
    case DetectorKind::SlidingWindow: return std::nullopt;
    }
    return std::nullopt;
}

const char* TheoryLabel(DetectorKind kind) {
    switch (kind) {
    case DetectorKind::Threshold: return "1.5 Q(50/sigma)";
    case DetectorKind::Viterbi: return "4 Q(70.7/sigma), union bound";
    case DetectorKind::SlidingWindow: return "";
    }
    return "";
}
