// The Viterbi detector's bit error rate predicted from its margins, far
// below the rates that can be counted.
//
// Every minimum-distance path that competes with the sent one at a step
// has a margin of exactly 1 + 2 <n, e> / d^2min: Gaussian, centred on 1 (the
// noiseless margin), of the same spread s for all of them (s = sigma / 70.7
// for white noise of deviation sigma). A margin is the least over the
// competing paths, so its lower tail is that of a sum of such Gaussians,
// A Q((1 - m) / s), where A, about 2 for random data, counts the
// competitors; paths at larger distances are centred at 2 or more and add
// nothing down there. So the fit keeps the centre at 1 and takes the spread
// alone from the margins: s is the maximum-likelihood spread of a Gaussian
// centred on 1 for the margins counted in [0, L), L the tail's upper end
// (MarginTally::Scale), which holds about the lowest 0.3 % of them. The rate
// of margins below 0 is then the rate in [0, L) times the Gaussian's mass
// below 0 over its mass in [0, L). Margins below 0 are left out of the fit,
// so that the prediction is one even where some were counted; a margin
// below 0 ends an error event, so the error rate is that rate times the
// errors per event.
//
// Against rates counted over 10^9 bits the prediction runs high, by 6 % at
// 14 and 16 dB and 19 % at 17 dB: the fitted spread comes out a little wider
// than sigma / 70.7, and the way down to 0 magnifies it (README.md).
#pragma once

#include "ber/counting/error_counter.h"
#include "ber/counting/error_detail.h"
#include "ber/counting/margins.h"

#include <cstdint>

#include <optional>

struct MarginPrediction {
    double Ber = 0;                // predicted bit error rate
    double Low = 0, High = 0;      // its 95 % interval, from the fit's and the counts' scatter
    double BelowZero = 0;          // predicted margins below 0, per bit
    double Spread = 0;             // s, in units of d^2min
    double FitLevel = 0;           // L: the fit took the margins in [0, L)
    std::uint64_t FitMargins = 0;  // how many there were
    double ErrorsPerEvent = 0;     // counted, or 2 with fewer than MinEventsForRatio events
    bool CountedErrorsPerEvent = false;
};

// Events needed before their counted errors per event are used rather than
// the 2 of a minimum-distance event.
inline constexpr std::uint64_t MinEventsForRatio = 10;
// Margins in the fit's range needed for a prediction.
inline constexpr std::uint64_t MinFitMargins = 20;

// From a Viterbi detector's margins and errors; empty where the margins are
// too few.
std::optional<MarginPrediction> PredictFromMargins(const MarginTally& margins,
                                                   const ErrorTally& errors,
                                                   const EventSpectrum& events);
