// A point's sectors: counted through the channel, and predicted from the
// Viterbi detector's error events of the point.
#pragma once

#include "ber/engine/engine.h"
#include "ber/sector/sector_prediction.h"
#include "ber/sector/sector_run.h"

#include <optional>

struct SectorPoint {
    double SnrDb = 0;
    SectorResult Counted;
    // From the point's event rate and spans where it counted events; by
    // importance sampling, from its rate over the errors per event and the
    // spans of `spectrum` below; none where neither is known.
    std::optional<SectorPrediction> Predicted;
};

// Runs the sectors at the point's SNR and predicts their failure rate. Where
// the point has no events of its own (importance sampling keeps none), the
// spans come from `spectrum`, the events of an earlier point.
SectorPoint MeasureSectors(Engine& engine, const PointResult& point, const SectorSettings& sector,
                           const EventSpectrum* spectrum = nullptr, const RunControl& control = {});

// The Viterbi detector's events of a point, where it counted any.
const EventSpectrum* ViterbiEvents(const PointResult& point);
