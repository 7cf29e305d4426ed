// A point by the settings' method: above both the Monte Carlo runs and
// importance sampling, which runs its Monte Carlo part through the engine.
#include "ber/engine.h"
#include "ber/importance.h"

PointResult Engine::RunPoint(double snrDb, const RunControl& control) {
    if (settings_.Method == SamplingMethod::MonteCarlo) return RunMonteCarlo(snrDb, settings_.Detectors, control);
    return RunImportancePoint(*this, snrDb, control);
}
