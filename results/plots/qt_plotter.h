// The plot, drawn with QCustomPlot: bit error rate on a logarithmic axis
// against the SNR, one curve per detector with markers and its 95 %
// intervals as error bars, the theory dashed, a legend, and a title naming
// the faults in effect. It draws without a display.
#pragma once

#include "results/plots/plot_style.h"
#include "results/plots/plotter.h"

// Starts Qt for drawing, on the offscreen platform unless QT_QPA_PLATFORM
// names another: a plot is a file and needs no display.
std::unique_ptr<Plotter> MakeQtPlotter();

// The curves of `result` drawn into `plot`, replacing any earlier drawing:
// what --plot writes, and what a window shows.
void DrawErrorRates(QCustomPlot& plot, const SweepResult& result);
