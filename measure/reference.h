// Finished sweeps kept beside the next ones for comparison, as a BER tool
// keeps reference curves: each detector's rates and 95 % intervals with a
// label saying what was run; taken from a sweep of the window, or read from
// a JSON file that pr4ber or the window wrote.
#pragma once

#include "results/sweep_result.h"

#include <string>
#include <vector>

class QCustomPlot;

struct ReferencePoint {
    double SnrDb = 0;
    double Ber = 0;
    double Low = 0, High = 0;  // the 95 % interval
};

struct ReferenceCurve {
    DetectorKind Kind = DetectorKind::SlidingWindow;
    std::vector<ReferencePoint> Points;  // those with a rate above zero
};

struct Reference {
    std::string Label;  // the settings that tell it from the others
    std::vector<ReferenceCurve> Curves;
};

// The curves of a sweep, labelled by its channel, faults and limits.
Reference ReferenceOf(const SweepResult& result);

// The curves of the JSON file at `path`; throws std::runtime_error with a
// line that names the file and what is wrong with it.
Reference ReadReference(const std::string& path);

// Adds the references to a plot that DrawErrorRates drew, dimmed and dashed
// under the run's own curves, each named in the legend as "ref N: label",
// and widens the axes to take them in.
void DrawReferences(QCustomPlot& plot, const std::vector<Reference>& references);
