// Theory beside the measurement, for the clean channel (no fault) with
// Gaussian noise of standard deviation sigma in display units.
//
// - Fixed threshold: exactly 1.5 Q(50 / sigma). A data 0 (level 0) errs when
//   |noise| >= 50, with probability 2Q; a data 1 (level +-100) errs when the
//   noise pulls it 50 toward zero, with probability Q; each half the time.
// - Viterbi: about 4 Q(70.7 / sigma), the union-bound approximation from the
//   trellis's minimum distance sqrt(2) 100.
// - Sliding window: no closed form; the simulation is its reference.
#pragma once

#include "ber/detectors.h"

#include <optional>

// The Gaussian tail probability Q(x) = P(N(0, 1) > x).
double GaussianQ(double x);

// The noise's standard deviation at an SNR of 20 log10(100 / sigma) dB.
double SigmaForSnr(double snrDb);

// The theoretical bit error rate of a detector on the clean channel, where
// one is known.
std::optional<double> TheoreticalBer(DetectorKind kind, double sigma);

// How the theory of a detector is to be labelled, or empty where none exists.
const char* TheoryLabel(DetectorKind kind);
