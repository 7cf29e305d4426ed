// The CSV file of a run: one row per point and detector.
#pragma once

#include "results/sweep_result.h"

#include <string>

// The columns, in order: snr_db, sigma, detector, bits, errors, events, ber,
// ber_low, ber_high (the 95 % interval), theory (empty where there is none),
// stop (errors, precision, bits, time or interrupted), incomplete (1 for a
// point cut short by Ctrl-C, else 0), method (monte-carlo or importance: then
// bits, errors and events are those of the detector's own biased blocks,
// the errors unweighted), the channel's columns (channel, density,
// equaliser_taps, jitter, noise_enhancement_db, residual_isi), predicted,
// predicted_low and predicted_high (the Viterbi detector's rate predicted
// from its margins and its 95 % interval, by Monte Carlo; empty for the other
// detectors) and seconds.
std::string ResultCsv(const SweepResult& result);
