// The bathtub: the bit error rates of the detectors against the sampling
// phase, where in the bit period they take their samples, at one SNR. Each
// phase is a point of the engine with that sampling phase in its faults, and
// every phase draws the same data and noise (the point's key depends on the
// seed and the SNR alone), so neighbouring phases differ by the phase alone.
#pragma once

#include "ber/run/point.h"

#include <functional>
#include <span>
#include <vector>

// -0.5 to +0.5 of a bit in steps of 0.05, 0 exactly.
std::vector<double> BathtubPhases();

struct BathtubPoint {
    double Phase = 0;
    PointResult Result;
};

// Runs the phases in the order given, each with `settings` and its sampling
// phase, handing each point to `finished` as it comes. A cancelled point,
// incomplete, is the last.
std::vector<BathtubPoint> RunBathtub(const EngineSettings& settings, double snrDb,
                                     std::span<const double> phases, const RunControl& control = {},
                                     const std::function<void(const BathtubPoint&)>& finished = {});
