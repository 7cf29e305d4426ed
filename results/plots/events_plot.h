// Why the detectors err at one point, drawn with QCustomPlot: for each
// detector its error events by span (bars, counts on a logarithmic scale)
// with its most frequent patterns, and for the fixed threshold and the
// Viterbi detector the histograms of their margins on a logarithmic scale,
// the Viterbi detector's with the Gaussian tail fitted to its lower end and
// the rate predicted from it.
#pragma once

#include "results/sweep_result.h"

#include <cstddef>

class QCustomPlot;

// Draws point `point` of `result` into `plot`, replacing whatever it held:
// what --events-plot writes, and what a window can show for a point.
void DrawEventsPlot(QCustomPlot& plot, const SweepResult& result, std::size_t point);
