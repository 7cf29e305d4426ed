#include "results/csv_file.h"

#include "results/format.h"

#include <cmath>
#include <vector>

namespace {

std::string Cell(const std::optional<double>& value) { return value ? Shortest(*value) : std::string(); }

// The channel, and for the Lorentzian one its settings and the point's
// equaliser: its noise enhancement in dB and residual ISI in rms units.
std::vector<std::string> ChannelCells(const ReadChannel& channel, const PointResult& point) {
    if (!channel.Lorentzian()) return {"ideal", "", "", "", "", ""};
    std::vector<std::string> cells{"lorentzian", Shortest(channel.Density), std::to_string(channel.EqualiserTaps),
                                   Shortest(channel.Jitter), "", ""};
    if (point.Lorentzian) {
        const Equaliser& eq = point.Lorentzian->Design;
        cells[4] = Shortest(10 * std::log10(eq.NoiseEnhancement));
        cells[5] = Shortest(eq.ResidualIsiRms);
    }
    return cells;
}

// A target's taps in one cell, separated by spaces.
std::string TapsCell(const std::vector<double>& taps) {
    std::string cell;
    for (double t : taps) {
        if (!cell.empty()) cell += ' ';
        cell += Shortest(t);
    }
    return cell;
}

}  // namespace

std::string ResultCsv(const SweepResult& result) {
    // The seconds stay last, where scripts that compare counts cut them off.
    std::string text = "snr_db,sigma,detector,bits,errors,events,ber,ber_low,ber_high,theory,stop,incomplete,"
                       "method,channel,density,equaliser_taps,jitter,noise_enhancement_db,residual_isi,"
                       "predicted,predicted_low,predicted_high,target,target_taps,code,rate_loss_db,ecc_t,sectors,"
                       "sectors_failed,sectors_miscorrected,sfr,sfr_low,sfr_high,sfr_predicted,front_end,predictor_order,seconds\n";
    const EngineSettings& e = result.Settings.Engine;
    for (const PointResult& point : result.Points) {
        const std::vector<std::string> channel = ChannelCells(result.Settings.Engine.Channel, point);
        for (DetectorKind kind : ChosenDetectors(result.Settings.Engine)) {
            const DetectorFigures f = Figures(point, kind, result.Settings.Engine);
            const std::string cells[] = {
                Shortest(point.SnrDb),
                Shortest(point.Sigma),
                std::string(DetectorName(kind)),
                std::to_string(f.Bits),
                std::to_string(f.Errors),
                std::to_string(f.Events),
                Cell(f.Ber),
                Cell(f.Interval ? std::optional(f.Interval->Low) : std::nullopt),
                Cell(f.Interval ? std::optional(f.Interval->High) : std::nullopt),
                Cell(f.Theory),
                StopReasonName(f.Reason),
                point.Complete() ? "0" : "1",
                MethodName(f),
            };
            const std::string predicted[] = {
                Cell(f.Predicted ? std::optional(f.Predicted->Ber) : std::nullopt),
                Cell(f.Predicted ? std::optional(f.Predicted->Low) : std::nullopt),
                Cell(f.Predicted ? std::optional(f.Predicted->High) : std::nullopt),
            };
            for (const std::string& cell : cells) text += cell + ',';
            for (const std::string& cell : channel) text += cell + ',';
            for (const std::string& cell : predicted) text += cell + ',';
            // A designed target's taps are the point's.
            const Target& target = result.Settings.Engine.PrTarget;
            text += TargetName(target) + ',' +
                    TapsCell(target.Designed() && point.Lorentzian ? point.Lorentzian->Design.TargetTaps : target.Taps) +
                    ',';
            text += std::string(DataCodeName(e.Code)) + ',' + Shortest(DataCodeRateLossDb(e.Code)) + ',';
            // The sectors, read by the Viterbi detector, stand in its row.
            const SectorPoint* sector = kind == DetectorKind::Viterbi ? SectorsAt(result, point.SnrDb) : nullptr;
            if (sector) {
                const SectorFigures s = FiguresOf(*sector);
                const std::string sectorCells[] = {
                    std::to_string(sector->Counted.T), std::to_string(s.Sectors), std::to_string(s.Failed),
                    std::to_string(s.Miscorrected), Cell(s.Rate),
                    Cell(s.Interval ? std::optional(s.Interval->Low) : std::nullopt),
                    Cell(s.Interval ? std::optional(s.Interval->High) : std::nullopt), Cell(s.Predicted)};
                for (const std::string& cell : sectorCells) text += cell + ',';
            } else {
                text += ",,,,,,,,";
            }
            // The front end comes late, so that the columns before it keep
            // their places for scripts that read them by position.
            text += (e.Channel.Lorentzian() ? FrontEndName(e.Channel.Filter) : std::string()) + ',';
            // The noise predictor's order, in the noise-predictive detectors' rows.
            text += (NoisePredictive(kind) ? std::to_string(e.PredictorOrder) : std::string()) + ',';
            text += Shortest(point.Seconds) + '\n';
        }
    }
    return text;
}
