/*
 * Chooses between plain Monte Carlo and importance sampling for a point, and chains points into a
 * sweep that can end early. RunSweep gets each point through RunPoint, so it works the same for
 * both methods.
 */
#include "ber/run/point.h"

#include "ber/importance/importance.h"

PointResult RunPoint(Engine& engine, double snrDb, const RunControl& control) {
    if (engine.Settings().Method == SamplingMethod::MonteCarlo) {
        return engine.RunMonteCarlo(snrDb, engine.Settings().Detectors, control);
    }
    return RunImportancePoint(engine, snrDb, control);
}

std::vector<PointResult> RunSweep(Engine& engine, std::span<const double> snrDb, bool stopAtZero,
                                  const RunControl& control,
                                  const std::function<void(const PointResult&)>& finished) {
    std::vector<PointResult> results;
    for (double snr : snrDb) {
        results.push_back(RunPoint(engine, snr, control));
        const PointResult& point = results.back();
        if (finished) finished(point);
        // Comes before the error test: a cancelled point without errors says nothing about the
        // rate.
        if (!point.Complete()) break;
        bool errorFree = true;
        for (int d = 0; d < DetectorKinds; ++d) {
            const auto& weighted = point.Weighted[d];
            // A detector with a weighted result is judged by the hits behind it, the others by
            // their plain tally.
            errorFree = errorFree && (weighted ? weighted->Hits : point.Tallies[d]).Errors == 0;
        }
        if (stopAtZero && errorFree) break;
    }
    return results;
}

std::optional<MarginPrediction> PredictViterbiBer(const PointResult& point) {
    const auto d = static_cast<std::size_t>(DetectorKind::Viterbi);
    return PredictFromMargins(point.Detail.Margins[d], point.Tallies[d], point.Detail.Events[d]);
}
