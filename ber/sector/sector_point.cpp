/*
 * Runs a point's sectors and sets a predicted failure rate beside the count. The prediction
 * prefers the point's own Viterbi events and falls back on a borrowed spectrum only for a weighted
 * result.
 */
#include "ber/sector/sector_point.h"

namespace {

constexpr int Viterbi = static_cast<int>(DetectorKind::Viterbi);

}  // namespace

const EventSpectrum* ViterbiEvents(const PointResult& point) {
    if (point.Weighted[Viterbi] || point.Tallies[Viterbi].Events == 0) return nullptr;
    return &point.Detail.Events[Viterbi];
}

SectorPoint MeasureSectors(Engine& engine, const PointResult& point, const SectorSettings& sector,
                           const EventSpectrum* spectrum, const RunControl& control) {
    SectorPoint result;
    result.SnrDb = point.SnrDb;
    result.Counted = RunSectors(engine, point.SnrDb, sector, control);
    const DataCode code = engine.Settings().Code;
    if (const EventSpectrum* own = ViterbiEvents(point)) {
        // ViterbiEvents returned a spectrum, so the event count here is above zero.
        const double eventsPerBit = static_cast<double>(point.Tallies[Viterbi].Events) / static_cast<double>(point.Bits);
        result.Predicted = PredictSectorFailure(eventsPerBit, *own, code, sector.T);
    } else if (point.Weighted[Viterbi] && spectrum && spectrum->Events() > 0) {
        std::uint64_t errors = 0;
        // ByErrors[n] counts events of n + 1 errors: {6, 2} gives 6 + 4 = 10 errors in 8 events,
        // 1.25 each.
        for (std::size_t n = 0; n < spectrum->ByErrors.size(); ++n) errors += (n + 1) * spectrum->ByErrors[n];
        const double errorsPerEvent = static_cast<double>(errors) / static_cast<double>(spectrum->Events());
        // Bit error rate over errors per event gives events per bit: 1e-9 / 1.25 = 8e-10.
        result.Predicted = PredictSectorFailure(point.Weighted[Viterbi]->Ber / errorsPerEvent, *spectrum, code, sector.T);
    }
    return result;
}
