// A point and a sweep of points by the settings' method: above both the
// Monte Carlo runs of the engine (ber/engine/engine.h) and importance
// sampling (ber/importance/importance.h), which runs its Monte Carlo part
// through the engine.
#pragma once

#include "ber/counting/margin_prediction.h"
#include "ber/engine/engine.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

// A point by the settings' method.
PointResult RunPoint(Engine& engine, double snrDb, const RunControl& control = {});

// Runs the points in the order given, handing each result to `finished` as
// it comes. With stopAtZero, the sweep ends after the first complete point at
// which no detector made an error; a cancelled point ends it too.
std::vector<PointResult> RunSweep(Engine& engine, std::span<const double> snrDb, bool stopAtZero,
                                  const RunControl& control = {},
                                  const std::function<void(const PointResult&)>& finished = {});

// The Viterbi rate predicted from a point's margins (ber/counting/margin_prediction.h);
// empty where the Viterbi detector did not run or its margins are too few.
std::optional<MarginPrediction> PredictViterbiBer(const PointResult& point);
