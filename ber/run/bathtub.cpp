/*
 * Sweeps the sampling phase at one SNR by building a fresh engine for each phase from a copy of
 * the settings, with only the phase changed.
 */
#include "ber/run/bathtub.h"

std::vector<double> BathtubPhases() {
    constexpr int Steps = 20;
    std::vector<double> phases;
    // Dividing integers gives 21 phases without accumulated rounding: i = 0 is -10 / 20 = -0.5,
    // and i = 10 exactly 0.
    for (int i = 0; i <= Steps; ++i) phases.push_back(double(i - Steps / 2) / Steps);
    return phases;
}

std::vector<BathtubPoint> RunBathtub(const EngineSettings& settings, double snrDb,
                                     std::span<const double> phases, const RunControl& control,
                                     const std::function<void(const BathtubPoint&)>& finished) {
    std::vector<BathtubPoint> points;
    for (double phase : phases) {
        EngineSettings s = settings;
        s.Faults.SamplingPhase = phase;
        Engine engine(s);
        points.push_back({phase, RunPoint(engine, snrDb, control)});
        if (finished) finished(points.back());
        // Tested after the hand-over, so a cancelled point is still reported and returned.
        if (!points.back().Result.Complete()) break;
    }
    return points;
}
