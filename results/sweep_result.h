// The result of a run as a plain struct, and the figures that the table, the
// CSV and JSON files and the plot all derive from it the same way.
#pragma once

#include "ber/counting/interval.h"
#include "ber/counting/margin_prediction.h"
#include "ber/engine/engine.h"
#include "ber/sector/sector_point.h"
#include "results/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SweepResult {
    RunSettings Settings;
    int Threads = 1;                  // the worker threads that ran it, in all the processes
    int Processes = 1;                // the processes that shared it
    std::vector<PointResult> Points;  // in the order they ran
    bool Interrupted = false;         // the last point was cut short
    std::vector<SectorPoint> Sectors;  // with sectors on, each point's that ran them, in order
};

// A point's sectors as the outputs give them.
struct SectorFigures {
    std::uint64_t Sectors = 0, Failed = 0, Miscorrected = 0;
    std::optional<double> Rate;               // failed / sectors; none before the first
    std::optional<RateInterval> Interval;     // 95 %
    std::optional<double> MiscorrectedRate;   // miscorrected / sectors
    std::optional<double> Predicted;          // the predicted sector failure rate
};
SectorFigures FiguresOf(const SectorPoint& sector);

// The point's sectors, if they ran.
const SectorPoint* SectorsAt(const SweepResult& result, double snrDb);

// One detector at one point, by Monte Carlo or by importance sampling.
struct DetectorFigures {
    bool Weighted = false;  // by importance sampling: the errors are those under the bias
    std::uint64_t Bits = 0;
    std::uint64_t Errors = 0;
    std::uint64_t Events = 0;
    std::optional<double> Ber;             // none before the first bit
    std::optional<RateInterval> Interval;  // 95 %
    std::optional<double> Theory;          // only without faults
    std::optional<MarginPrediction> Predicted;  // the Viterbi detector's, from its margins, by Monte Carlo
    // Why Theory or Predicted is empty where a formula exists but does not
    // hold at this point; empty otherwise.
    std::string TheoryVoid, PredictedVoid;
    StopReason Reason = StopReason::Errors;
};

// No detector's rate can be worse than guessing, and a formula that says
// otherwise (a union bound, a Gaussian tail at a very low SNR) does not hold
// there: its figure is left out.
inline constexpr double ChanceLevel = 0.5;

DetectorFigures Figures(const PointResult& point, DetectorKind kind, const EngineSettings& settings);

// How the CSV and JSON files name the way a figure was measured:
// "monte-carlo" or "importance".
const char* MethodName(const DetectorFigures& figures);

// How the theory beside a detector is labelled for the run's channel, or
// empty where there is none: with a fault, for the sliding window.
std::string TheoryLabelFor(DetectorKind kind, const EngineSettings& settings);

// A detector's theory at an SNR for the run's channel, where there is one:
// what the plot draws between the points.
std::optional<double> TheoryAt(DetectorKind kind, const EngineSettings& settings, double snrDb);

// Millions of bits a second over the point.
double MegabitsPerSecond(const PointResult& point);

// The point whose events and margins --events-plot draws: the one at
// --events-snr if it ran, else the last that ran; empty before any ran.
std::optional<std::size_t> EventsPoint(const SweepResult& result);
