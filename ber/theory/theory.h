// Theory beside the measurement, for the clean channel (no fault) with
// Gaussian noise of standard deviation sigma in display units.
//
// - Fixed threshold: 1.5 Q(50 / sigma). A data 0 (level 0) errs when
//   |noise| >= 50, with probability 2Q; a data 1 (level +-100) errs when the
//   noise pulls it 50 toward zero, with probability Q; each half the time.
//   (Exact but for the rare 1 pulled past the other boundary too, below
//   1e-10 of it from 14 dB up: see LogThresholdBer.)
// - Viterbi: about 4 Q(70.7 / sigma), the union-bound approximation from the
//   trellis's minimum distance sqrt(2) 100, plus 2^-R Q(50 / sigma) for the
//   paths not merged within the decision delay (see LogViterbiBer).
// - Sliding window: no closed form; the simulation is its reference.
#pragma once

#include "ber/detectors/detectors.h"

#include <optional>
#include <string>

// The Gaussian tail probability Q(x) = P(N(0, 1) > x).
double GaussianQ(double x);

// ln(e^a + e^b), without leaving a double's range.
double LogAdd(double a, double b);

// ln Q(x), also far out in the tail where Q(x) itself is below a double's
// range.
double LogGaussianQ(double x);

// The fixed threshold's exact rate with a DC offset d, as the natural
// logarithm. A sample y = level + d + noise decides 1 when |y| >= 50 (the
// clip at +-158 never changes that). A 0 (level 0, half the bits) errs when
// the noise leaves (-50 - d, 50 - d); a 1 at +100 (a quarter) when the noise
// falls into (-150 - d, -50 - d), at -100 into (50 - d, 150 - d). So
//     BER = 3/4 [Q((50 - d)/s) + Q((50 + d)/s)] - 1/4 [Q((150 - d)/s) + Q((150 + d)/s)],
// 1.5 Q(50/s) - 0.5 Q(150/s) on the clean channel, where the second term,
// a level pushed past the other boundary, is below 1e-10 of the first from
// 14 dB up.
double LogThresholdBer(double sigma, double dcOffset = 0);

// The Viterbi detector's rate to first order, as the natural logarithm: the
// union bound 4 Q(70.7/s) over the closed minimum-distance events (which a
// DC offset cannot shift: their output differences, +-100 and -+100, add up
// to 0), plus the survivors that have not merged when a bit is decided. With
// a decision delay of D bits, the trellis of the bit's parity has moved
// R = floor(D / 2) steps past it; a path that flipped the precoded bits from
// there on and stays flipped through R zero data bits (chance 2^-R) differs
// from the sent one in a single sample by 100, and wins with chance
// Q((50 -+ d)/s), the sign that of the flip. So
//     BER ~ 4 Q(70.7/s) + 2^-R [Q((50 - d)/s) + Q((50 + d)/s)] / 2,
// where the second term overtakes the first near 20 dB at the
// default delay of 32 bits, and far sooner once an offset is on.
double LogViterbiBer(double sigma, int delay, double dcOffset = 0);

// The noise's standard deviation at an SNR of 20 log10(100 / sigma) dB.
double SigmaForSnr(double snrDb);

// The theoretical bit error rate of a detector on the clean channel, where
// one is known.
std::optional<double> TheoreticalBer(DetectorKind kind, double sigma,
                                     int viterbiDelay);

// How the theory of a detector is to be labelled, or empty where none exists.
std::string TheoryLabel(DetectorKind kind, int viterbiDelay);
