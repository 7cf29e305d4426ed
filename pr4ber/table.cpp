/*
 * Formats a run's results as fixed-width text: a heading block whose lines start with `#`, then
 * one line per point. The constructor settles the groups of columns once from the settings; Header
 * takes titles and widths from them, and Row passes the strings made by Cells through Line, which
 * pads them to the same widths. Cells must therefore follow the constructor's order and
 * conditions, as Line looks cells up by group and column number without checking.
 */
#include "pr4ber/table.h"

#include "pr4ber/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Widths are minimums: text longer than its column is kept whole and pushes the rest of the line
// to the right, since the fill never goes below zero.
std::string Pad(const std::string& text, int width, bool left) {
    const int fill = std::max(0, width - static_cast<int>(text.size()));
    return left ? text + std::string(fill, ' ') : std::string(fill, ' ') + text;
}

// An odd blank goes to the right: `speed` in 28 places leaves 23 to fill, 11 before and 12 after.
std::string Centre(const std::string& text, int width) {
    const int fill = std::max(0, width - static_cast<int>(text.size()));
    return std::string(fill / 2, ' ') + text + std::string(fill - fill / 2, ' ');
}

std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string OrDash(const std::optional<double>& value, int digits) {
    return value ? Scientific(*value, digits) : "-";
}

}  // namespace

ResultTable::ResultTable(const RunSettings& settings, int threads, int processes)
    : settings_(settings), threads_(threads), processes_(processes) {
    // Wide enough for the bit limit written out: a limit of 1000000000000 has 13 digits and widens
    // the column from 10 to 13.
    const int bitsWidth = std::max(10, static_cast<int>(std::to_string(settings.Engine.MaxBits).size()));
    groups_.push_back({"point", {{"SNR dB", 6}, {"sigma", 6}, {"bits", bitsWidth}}});
    // The Lorentzian channel's equaliser, designed afresh for each point:
    // its noise enhancement and residual ISI.
    if (settings.Engine.Channel.Lorentzian()) {
        groups_.back().Columns.push_back({"eq dB", 5});
        groups_.back().Columns.push_back({"ISI", 5});
    }
    for (DetectorKind kind : ChosenDetectors(settings.Engine)) {
        Group g{std::string(DetectorTitle(kind)), {{"errors", 8}, {"BER", 8}, {"95% low", 7}, {"95% high", 8}}};
        if (HasTheory(kind)) g.Columns.push_back({"theory", 8});
        if (kind == DetectorKind::Viterbi) g.Columns.push_back({"predicted", 9});
        groups_.push_back(g);
    }
    // The stop column is last and left-aligned, so the long text for an interrupted point runs
    // past its 6 places without shifting another column.
    groups_.push_back({"speed", {{"Mb/s", 6}, {"time", 8}, {"stop", 6, true}}});
}

bool ResultTable::HasTheory(DetectorKind kind) const { return !TheoryLabelFor(kind, settings_.Engine).empty(); }

// `cells` needs an entry for every column of every group. The leading `#` or blank keeps headings
// and rows in step, and blanks at the end are dropped.
std::string ResultTable::Line(const std::vector<std::vector<std::string>>& cells, bool header) const {
    std::string line = header ? "#" : " ";
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (g > 0) line += " ||";
        for (std::size_t c = 0; c < groups_[g].Columns.size(); ++c) {
            const Column& column = groups_[g].Columns[c];
            if (c > 0) line += " |";
            line += ' ' + Pad(cells[g][c], column.Width, column.Left);
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + '\n';
}

std::string ResultTable::Header() const {
    const EngineSettings& e = settings_.Engine;
    std::string text = std::string("# pr4ber ") + ProgramVersion() +
                       ": bit error rates of the PR4 channel's detectors, by Monte Carlo\n";
    // A time limit of zero or less reads as no time limit. The process count appears only above
    // one, and the threads are then given as the total: `4 processes, 32 threads in all`.
    text += "# seed " + std::to_string(e.Seed) + "; per point " + std::to_string(e.TargetErrors) +
            " errors per detector, at most " + std::to_string(e.MaxBits) + " bits, " +
            (e.MaxSeconds > 0 ? "at most " + Duration(e.MaxSeconds) : std::string("no time limit")) + "; " +
            (processes_ > 1 ? std::to_string(processes_) + " processes, " : std::string()) +
            std::to_string(threads_) + (threads_ == 1 ? " thread" : " threads") + (processes_ > 1 ? " in all\n" : "\n");
    text += "# channel: " + DescribeChannel(e.Channel) + '\n';
    if (e.Channel.Lorentzian()) {
        text += "# per point: the equaliser's noise enhancement (eq dB) and residual ISI (ISI, rms units); taps in "
                "the JSON file\n";
    }
    text += "# faults: " + DescribeFaults(e.Faults);
    if (e.Detectors[static_cast<int>(DetectorKind::Viterbi)]) {
        text += "; Viterbi decision delay " + std::to_string(e.ViterbiDelay) + " bits";
    }
    text += '\n';
    std::string theory;
    for (DetectorKind kind : ChosenDetectors(e)) {
        if (!HasTheory(kind)) continue;
        theory += (theory.empty() ? "" : "; ") + std::string(DetectorTitle(kind)) + " " + TheoryLabelFor(kind, e);
    }
    text += "# theory: " + (theory.empty() ? std::string(e.Faults.Any() ? "none with faults" : "none") : theory) +
            "; 95% intervals from the error events\n";
    text += "# error events: errors at most " + std::to_string(EventGap) + " bits apart";
    if (e.Detectors[static_cast<int>(DetectorKind::Viterbi)]) {
        text += "; predicted: the Viterbi rate from the Gaussian tail of its margins";
    }
    text += '\n';

    // Group titles centred over their columns, then the column titles,
    // between rules of the same shape.
    std::string rule = "#", titles = "#";
    std::vector<std::vector<std::string>> columnTitles;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        int width = 0;
        std::vector<std::string> names;
        for (const Column& c : groups_[g].Columns) {
            // Counts the blank before the column, its width, and the blank and bar after it. The
            // group's last column has no bar, hence one less after the loop: widths 6, 6 and 10
            // give 9 + 9 + 13 - 1 = 30, which includes the blank before the `||`.
            width += c.Width + 3;
            names.push_back(c.Title);
        }
        width -= 1;
        if (g > 0) {
            rule += "||";
            titles += "||";
        }
        rule += std::string(width, '-');
        titles += Centre(groups_[g].Title, width);
        columnTitles.push_back(names);
    }
    while (titles.back() == ' ') titles.pop_back();
    return text + rule + '\n' + titles + '\n' + rule + '\n' + Line(columnTitles, true) + rule + '\n';
}

std::string ResultTable::Row(const PointResult& point) const { return Line(Cells(point), false); }

std::vector<std::vector<std::string>> ResultTable::Cells(const PointResult& point) const {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({Shortest(point.SnrDb), Fixed(point.Sigma, 2), std::to_string(point.Bits)});
    if (settings_.Engine.Channel.Lorentzian()) {
        // A point without a design gets dashes in both columns, so that the cell count still fits.
        // A noise enhancement of 2 shows as 3.01 dB.
        const Equaliser* eq = point.Lorentzian ? &point.Lorentzian->Design : nullptr;
        cells.back().push_back(eq ? Fixed(10 * std::log10(eq->NoiseEnhancement), 2) : "-");
        cells.back().push_back(eq ? Fixed(eq->ResidualIsiRms, 2) : "-");
    }
    for (DetectorKind kind : ChosenDetectors(settings_.Engine)) {
        const DetectorFigures f = Figures(point, kind, settings_.Engine.Faults);
        std::vector<std::string> c{std::to_string(f.Errors), OrDash(f.Ber, 3),
                                   OrDash(f.Interval ? std::optional(f.Interval->Low) : std::nullopt, 2),
                                   OrDash(f.Interval ? std::optional(f.Interval->High) : std::nullopt, 2)};
        // These two conditions repeat the constructor's, in the same order; a change to one place
        // needs the same change in the other.
        if (HasTheory(kind)) c.push_back(OrDash(f.Theory, 2));
        if (kind == DetectorKind::Viterbi) c.push_back(OrDash(f.Predicted ? std::optional(f.Predicted->Ber) : std::nullopt, 2));
        cells.push_back(c);
    }
    cells.push_back({Fixed(MegabitsPerSecond(point), 1), Duration(point.Seconds),
                     point.Complete() ? StopReasonName(point.Reason) : "INCOMPLETE (interrupted)"});
    return cells;
}
