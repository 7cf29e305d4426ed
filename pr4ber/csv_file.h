// The CSV file of a run: one row per point and detector.
#pragma once

#include "pr4ber/sweep_result.h"

#include <string>

// The columns, in order: snr_db, sigma, detector, bits, errors, events, ber,
// ber_low, ber_high (the 95 % interval), theory (empty where there is none),
// stop (errors, precision, bits, time or interrupted), incomplete (1 for a
// point cut short by Ctrl-C, else 0), method (monte-carlo or importance: then
// bits, errors and events are those of the detector's own biased blocks,
// the errors unweighted) and seconds.
std::string ResultCsv(const SweepResult& result);
