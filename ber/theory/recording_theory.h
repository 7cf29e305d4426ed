// Theory beside the measurement on the Lorentzian channel, where the ideal
// channel's formulas no longer hold (noise in display units, standard
// deviation sigma at the readback).
//
// - The continuous-time matched-filter bound: a single precoded bit seen
//   through its whole jitter-free readback before any filter, every other
//   bit known, with noise white in the Nyquist band alone: Q(d / (2 sigma)),
//   d the dipulse's distance over all frequencies (ContinuousTimeDistance).
//   No detector does better on the channel without jitter, whatever its
//   front end; the Viterbi detector, which
//   sees the equalised samples with their coloured noise, stands beside it.
// - Fixed threshold: exact on the equalised channel without jitter, the
//   average over the precoded bits' patterns of the chance that noise of
//   variance sigma^2 sum w^2 carries the sample across +-50 (the residual
//   intersymbol interference of the most telling taps enumerated, the rest
//   taken as the Gaussian their many small terms make).
// - Sliding window: none; the simulation is its reference.
#pragma once

#include "ber/detectors/detectors.h"
#include "ber/sources/lorentzian_channel.h"
#include "channel/equaliser.h"

#include <optional>

// Q(distance / (2 sigma)).
double MatchedFilterBound(double distance, double sigma);

// The SNR in dB at which the matched-filter bound of the given distance is
// `ber` (0 < ber < 1/2).
double MatchedFilterSnrDb(double distance, double ber);

// The fixed threshold's bit error rate on the equalised channel without
// jitter, with white noise of standard deviation sigma at the readback.
double EqualisedThresholdBer(const Equaliser& equaliser, double sigma);

// The theory of a detector on a point of the Lorentzian channel: the
// threshold's exact rate without jitter, else the matched-filter bound;
// Viterbi's the matched-filter bound; none for the sliding window.
std::optional<double> LorentzianTheory(DetectorKind kind, const LorentzianPoint& point, double sigma);

// How that theory is to be labelled, or empty where there is none.
const char* LorentzianTheoryLabel(DetectorKind kind, bool jitter);
