// The sector failure rate predicted from the Viterbi detector's error
// events: their rate per channel bit and their spans. The assumptions:
// - events fall independently of each other, uniformly over the sector (a
//   Poisson number of them a sector), with the spans of the spectrum given;
// - every 10-bit symbol from an event's first wrong bit to its last is
//   wrong, and under the run-length code every byte whose codeword the
//   event touches is (the code's decoder spreads an error over the byte);
// - a codeword fails when more than t of its symbols are wrong, the
//   codewords independently (rare events seldom reach two codewords at
//   once in number enough to matter).
// From these, each codeword's count of wrong symbols is a compound Poisson
// sum whose distribution follows by Panjer's recursion, and its tail beyond
// t is summed directly, so the prediction stays exact far below 1e-16.
#pragma once

#include "ber/coding/data_code.h"
#include "ber/counting/error_counter.h"

#include <vector>

struct SectorPrediction {
    double EventsPerSector = 0;
    double SymbolsPerEvent = 0;  // wrong symbols an event makes, on average
    double CodewordFailure = 0;  // the chance that a codeword holds more than t wrong symbols
    double SectorFailure = 0;    // that some codeword of the sector does
};

// eventsPerBit: events per channel bit; spans: how many events spanned each
// number of bits (EventSpectrum::BySpan).
SectorPrediction PredictSectorFailure(double eventsPerBit, const EventSpectrum& spans, DataCode code, int t);

// The chance that a compound Poisson sum exceeds t: `rate` terms on average,
// each m with chance marks[m] (marks[0] included).
double CompoundPoissonTail(double rate, const std::vector<double>& marks, int t);
