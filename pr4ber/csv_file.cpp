/*
 * Builds the whole CSV text in memory: a heading line, then rows grouped by point, with the chosen
 * detectors in the same order under each. Figures that may be missing come as optionals and become
 * empty cells, so that the columns stay aligned. With no points, only the heading remains.
 */
#include "pr4ber/csv_file.h"

#include "pr4ber/format.h"

namespace {

std::string Cell(const std::optional<double>& value) { return value ? Shortest(*value) : std::string(); }

}  // namespace

std::string ResultCsv(const SweepResult& result) {
    std::string text =
        "snr_db,sigma,detector,bits,errors,events,ber,ber_low,ber_high,theory,stop,incomplete,method,seconds\n";
    for (const PointResult& point : result.Points) {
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
                Shortest(point.Seconds),
            };
            // Each cell brings a comma, and the row's last comma is then overwritten by the
            // newline, so that no row ends in an empty column.
            for (const std::string& cell : cells) text += cell + ',';
            text.back() = '\n';
        }
    }
    return text;
}
