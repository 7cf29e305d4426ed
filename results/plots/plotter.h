// The plot is drawn by a separate library, the one part of pr4ber that needs
// Qt; the runner sees it through this interface.
#pragma once

#include "results/sweep_result.h"

#include <functional>
#include <memory>
#include <string>

class Plotter {
public:
    virtual ~Plotter() = default;
    // Draws the result into `path`, a .png, .svg or .pdf file of the size in
    // the result's output settings; throws std::runtime_error on failure.
    virtual void Draw(const SweepResult& result, const std::string& path) = 0;
    // Draws the error events and margins of the result's EventsPoint into
    // `path`, EventsPlotScale times that size, alike.
    virtual void DrawEvents(const SweepResult& result, const std::string& path) = 0;
};

// Readies a plotter before any work starts; called only when a plot is asked for.
using PlotterFactory = std::function<std::unique_ptr<Plotter>()>;
