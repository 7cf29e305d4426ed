// Everything that decides a run of pr4ber: the engine's settings, the SNR
// points and where the results go. The command line and a JSON file of an
// earlier run both fill it in.
#pragma once

#include "ber/engine/engine.h"
#include "ber/sector/sector_run.h"

#include <array>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

// The scope's SNR menu, which pr4ber measures unless told otherwise.
inline const std::vector<double> DefaultSnrDb{14, 15, 16, 18, 20, 24, 30, 40};

struct OutputSettings {
    std::string Csv, Json, Plot;  // empty: not written
    int PlotWidth = 800, PlotHeight = 600;
    bool Quiet = false;     // no table and no progress line
    bool Progress = false;  // the progress line even where stderr is no terminal
    std::string EventsPlot;              // one point's events and margins; empty: not drawn
    std::optional<double> EventsSnrDb;   // that point; empty: the last that ran

    // Every file a run may write, with the option that names it: the one
    // list that the checks and the run go by.
    std::array<std::pair<const char*, std::string>, 4> Files() const {
        return {{{"--csv", Csv}, {"--json", Json}, {"--plot", Plot}, {"--events-plot", EventsPlot}}};
    }
    bool AnyFile() const {
        for (const auto& [option, path] : Files()) {
            if (!path.empty()) return true;
        }
        return false;
    }
};

// The events plot is drawn this much larger than the error-rate plot, for
// its five panels.
inline constexpr double EventsPlotScale = 1.5;

struct RunSettings {
    EngineSettings Engine;
    std::vector<double> SnrDb = DefaultSnrDb;  // ascending, no value twice
    bool StopAtZero = false;
    OutputSettings Output;
    SectorSettings Sector;  // sectors after each point, when On()
};

// The sectors' t unless told.
inline constexpr int DefaultEccT = 10;

// The codes the command line and the files name: "none" and "rll89".
inline constexpr const char* CodeChoices = "none, rll89";

// The faults in effect in words, "none" when there are none: for the table's
// header and the plot's title.
std::string DescribeFaults(const FaultSettings& faults);

// How the command line and the files name the sampling methods:
// "monte-carlo", "importance" and "auto"; ParseMethod reads them back.
const char* SamplingMethodName(SamplingMethod method);
std::optional<SamplingMethod> ParseMethod(std::string_view name);
inline constexpr const char* MethodChoices = "monte-carlo, importance, auto";

// The precision at which importance sampling stops unless told otherwise.
inline constexpr double DefaultPrecision = 0.1;

// The channel in words: for the table's header, "ideal PR4 ..." or
// "Lorentzian, density 2 (PW50/T), ...", with its SNR convention.
std::string DescribeChannel(const ReadChannel& channel);
// The same in a few words, for the plot's title: "ideal PR4 channel",
// "Lorentzian channel, density 2, 11-tap equaliser".
std::string NameChannel(const ReadChannel& channel);

// The chosen detectors, in the engine's order.
std::vector<DetectorKind> ChosenDetectors(const EngineSettings& settings);

// The program's version, the project's.
const char* ProgramVersion();
