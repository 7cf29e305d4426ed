// The whole program: reads the command line, runs the sweep with its table,
// progress and Ctrl-C handling, and writes the files. main() only calls it.
#pragma once

#include "results/plots/plotter.h"
#include "results/settings.h"

#include <iosfwd>

int Pr4berMain(int argc, const char* const* argv, const PlotterFactory& makePlotter);

// What this process does in a run shared by several: only the one that
// reports prints the table, draws the progress line and writes the files.
struct ProcessRole {
    bool Reports = true;
    const Cooperation* Team = nullptr;
};

// Runs the sweep of settings that have passed every check, printing the table
// to `out` and the progress line to the terminal `progressFd` (-1: none).
// Returns the exit code.
// The most threads a process runs for each core it may run on.
inline constexpr int MaxThreadsPerCore = 4;

int RunMeasurement(const RunSettings& settings, Plotter* plotter, const ProcessRole& role, std::ostream& out,
                   int progressFd);
