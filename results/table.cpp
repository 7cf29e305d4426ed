/*
 * Turns a run's settings and its points into the lines of a text table. The constructor fixes the
 * groups of columns and their widths from the settings, Header describes the run above titles of
 * that layout, and Cells makes the strings of one point, which Line pads and joins. Line matches
 * cells to columns by position alone, so Cells repeats the constructor's conditions in the same
 * order, and a column added in one must be added in the other. Once importance sampling may be
 * used (Mixed), bits and stop reason move into each detector's group.
 */
#include "results/table.h"

#include "ber/blocks/block.h"
#include "ber/blocks/training.h"
#include "results/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Text longer than the width is kept whole, never cut, so an oversized cell pushes the rest of its
// line to the right.
std::string Pad(const std::string& text, int width, bool left) {
    const int fill = std::max(0, width - static_cast<int>(text.size()));
    return left ? text + std::string(fill, ' ') : std::string(fill, ' ') + text;
}

// An odd blank goes to the right: "point" in a width of 30 leaves 25 blanks, 12 before it and 13
// after.
std::string Centre(const std::string& text, int width) {
    const int fill = std::max(0, width - static_cast<int>(text.size()));
    return std::string(fill / 2, ' ') + text + std::string(fill - fill / 2, ' ');
}

std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Tests whether there is a value, not whether it is zero: a measured rate of 0 is still printed as
// a number, and the dash means that there is no figure.
std::string OrDash(const std::optional<double>& value, int digits) {
    return value ? Scientific(*value, digits) : "-";
}

}  // namespace

// settings_ is set before the body runs, which Mixed and HasTheory rely on, as both read the
// stored copy.
ResultTable::ResultTable(const RunSettings& settings, int threads, int processes)
    : settings_(settings), threads_(threads), processes_(processes) {
    // Wide enough for the largest count the bit limit allows: a limit of 1000000000000 has 13
    // digits and widens the column to 13, while smaller limits keep 10.
    const int bitsWidth = std::max(10, static_cast<int>(std::to_string(settings.Engine.MaxBits).size()));
    const Column bits{"bits", bitsWidth};
    groups_.push_back({"point", {{"SNR dB", 6}, {"sigma", 6}}});
    // One bit count serves all the detectors by plain Monte Carlo. Otherwise they may stop at
    // different counts, and each group gets its own column below.
    if (!Mixed()) groups_.back().Columns.push_back(bits);
    // The Lorentzian channel's equaliser, designed afresh for each point:
    // its noise enhancement and residual ISI.
    if (settings.Engine.Channel.Lorentzian()) {
        groups_.back().Columns.push_back({"eq dB", 5});
        groups_.back().Columns.push_back({"ISI", 5});
    }
    for (DetectorKind kind : ChosenDetectors(settings.Engine)) {
        Group g{std::string(DetectorTitle(kind)), {}};
        if (Mixed()) g.Columns = {{"by", 2}, bits};
        g.Columns.insert(g.Columns.end(), {{"errors", 8}, {"BER", 8}, {"95% low", 7}, {"95% high", 8}});
        // Depends on the run's settings, not on a point, so the column stays for the whole table,
        // and a point where the formula gives no figure shows a dash in it.
        if (HasTheory(kind)) g.Columns.push_back({"theory", 8});
        if (kind == DetectorKind::Viterbi) g.Columns.push_back({"predicted", 9});
        if (Mixed()) g.Columns.push_back({"stop", 9, true});
        groups_.push_back(g);
    }
    if (settings.Sector.On()) {
        // Seven columns, the number of dashes that Cells writes for a point without sectors.
        groups_.push_back({"sectors, t = " + std::to_string(settings.Sector.T),
                           {{"sectors", 8}, {"failed", 6}, {"miscorr", 7}, {"SFR", 8}, {"95% low", 7}, {"95% high", 8},
                            {"predicted", 9}}});
    }
    if (Mixed()) {
        groups_.push_back({"run", {{"time", 8}}});
    } else {
        // The stop reason is the last column of the line here, so a text longer than its 6
        // characters displaces nothing.
        groups_.push_back({"speed", {{"Mb/s", 6}, {"time", 8}, {"stop", 6, true}}});
    }
}

bool ResultTable::HasTheory(DetectorKind kind) const { return !TheoryLabelFor(kind, settings_.Engine).empty(); }

// The header's '#' and a row's blank take up the same one character, which keeps the titles above
// their figures.
std::string ResultTable::Line(const std::vector<std::vector<std::string>>& cells, bool header) const {
    std::string line = header ? "#" : " ";
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (g > 0) line += " ||";
        for (std::size_t c = 0; c < groups_[g].Columns.size(); ++c) {
            const Column& column = groups_[g].Columns[c];
            if (c > 0) line += " |";
            // The loops follow groups_, not the cells: a group or cell too few would be read past
            // the end of its vector, and one too many would be silently dropped.
            line += ' ' + Pad(cells[g][c], column.Width, column.Left);
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + '\n';
}

std::string ResultTable::Header() const {
    const EngineSettings& e = settings_.Engine;
    const char* method = e.Method == SamplingMethod::Importance ? "by importance sampling"
                         : e.Method == SamplingMethod::Auto     ? "by Monte Carlo and importance sampling"
                                                                : "by Monte Carlo";
    std::string text = std::string("# pr4ber ") + ProgramVersion() +
                       ": bit error rates of the PR4 channel's detectors, " + method + "\n";
    // A precision above 0 replaces the error target as the stated goal. It is a fraction, so 0.25
    // is shown as +-25%.
    const std::string perPoint =
        e.Precision > 0 ? "a 95% interval within +-" + Shortest(100 * e.Precision) + "% of the rate"
                        : std::to_string(e.TargetErrors) + " errors";
    text += "# seed " + std::to_string(e.Seed) + "; per point " + perPoint + " per detector, at most " +
            std::to_string(e.MaxBits) + (Mixed() ? " bits each, " : " bits, ") +
            (e.MaxSeconds > 0 ? "at most " + Duration(e.MaxSeconds) : std::string("no time limit")) + "; " +
            (processes_ > 1 ? std::to_string(processes_) + " processes, " : std::string()) +
            std::to_string(threads_) + (threads_ == 1 ? " thread" : " threads") + (processes_ > 1 ? " in all\n" : "\n");
    // An ideal channel with another target than PR4 is worded here; the other cases start from
    // DescribeChannel's text.
    if (!e.PrTarget.IsPr4() && !e.Channel.Lorentzian()) {
        text += "# channel: ideal " + TargetName(e.PrTarget) + ", its levels plus white noise; SNR 20 log10(100/sigma)\n";
    } else {
        std::string channel = DescribeChannel(e.Channel);
        // Puts the run's target in place of "to PR4", whose 6 characters are what replace removes.
        // If the phrase is not found, the description stays as it is.
        if (const std::size_t to = channel.find("to PR4"); to != std::string::npos && !e.PrTarget.IsPr4()) {
            channel.replace(to, 6, "to " + TargetName(e.PrTarget));
        }
        text += "# channel: " + channel + '\n';
    }
    if (e.Channel.Lorentzian()) {
        text += "# per point: the equaliser's noise enhancement (eq dB) and residual ISI (ISI, rms units); taps in "
                "the JSON file\n";
    }
    if (!e.PrTarget.IsPr4()) {
        // A designed target has different taps at each point, so the header can't give one
        // polynomial for the run and says where the taps are found instead.
        text += "# target: " + TargetName(e.PrTarget) + ", " +
                (e.PrTarget.Designed() ? "designed with the equaliser at each point by MMSE, monic (taps in the CSV and JSON files)"
                                       : TargetPolynomial(e.PrTarget)) +
                ", levels 50 units a tap unit; the Viterbi detector on its trellis of " +
                std::to_string(e.PrTarget.States()) + " states\n";
    }
    if (e.Detectors[static_cast<int>(DetectorKind::Npml)] || e.Detectors[static_cast<int>(DetectorKind::DdNpml)]) {
        text += "# noise prediction: order " + std::to_string(e.PredictorOrder) +
                " on the target's trellis, decision delay " + std::to_string(e.ViterbiDelay) +
                " bits; NPML one predictor, DD-NPML one for each pattern of the written bits c[k-2..k] with its "
                "variance; trained at each point on " +
                std::to_string(TrainingBlocks * BlockBits) + " bits of the same channel, not counted; taps in the "
                "JSON file\n";
    }
    // The line is left open for the Viterbi delay, and the newline follows after the condition,
    // whether or not that detector runs.
    text += "# faults: " + DescribeFaults(e.Faults);
    if (e.Detectors[static_cast<int>(DetectorKind::Viterbi)]) {
        text += "; Viterbi decision delay " + std::to_string(e.ViterbiDelay) + " bits";
    }
    text += '\n';
    if (e.Code != DataCode::None) {
        text += "# data: user bytes in the rate-8/9 (0,4/4) run-length code before the precoder; SNR and rates per "
                "channel bit, the code's rate loss " + Fixed(DataCodeRateLossDb(e.Code), 2) +
                " dB (SNR per user bit = SNR + " + Fixed(DataCodeRateLossDb(e.Code), 2) + " dB)\n";
    }
    if (settings_.Sector.On()) {
        // Built just to ask for its sizes. The channel bits depend on the run-length code as well
        // as on T, hence e.Code in the call below.
        const SectorCode code(settings_.Sector.T);
        text += "# sectors: " + std::to_string(SectorBytes) + " bytes in " + std::to_string(SectorInterleave) +
                " interleaved Reed-Solomon codewords of 10-bit symbols, each correcting t = " +
                std::to_string(settings_.Sector.T) + " (" + std::to_string(code.WrittenBytes()) + " bytes, " +
                std::to_string(SectorChannelBits(code, e.Code)) + " channel bits), read by Viterbi; per point up to " +
                std::to_string(settings_.Sector.TargetFailures) + " failed or " +
                std::to_string(settings_.Sector.MaxSectors) + " sectors\n";
        text += "# failed: the decoder could not correct; miscorr: it corrected to other data (apart); SFR: failed / "
                "sectors; predicted: the chance that a codeword holds more than t wrong symbols, from the Viterbi "
                "events' rate and spans, taken as independent\n";
    }
    // Must be tested before the plain Mixed case, whose text names importance sampling for the
    // fixed threshold too.
    if (Mixed() && e.Channel.Lorentzian()) {
        // Behind the equaliser the fixed threshold keeps Monte Carlo.
        text += e.Method == SamplingMethod::Importance
                    ? "# by: IS importance sampling for Viterbi; MC Monte Carlo for the sliding window and the fixed "
                      "threshold\n"
                    : "# by: MC Monte Carlo where theory expects it to reach the precision within the bit limit; "
                      "IS importance sampling beyond, for Viterbi\n";
    } else if (Mixed()) {
        text += e.Method == SamplingMethod::Importance
                    ? "# by: IS importance sampling for the fixed threshold and Viterbi, each under its own bias; "
                      "MC Monte Carlo for the sliding window\n"
                    : "# by: MC Monte Carlo where theory expects it to reach the precision within the bit limit; "
                      "IS importance sampling beyond, for the fixed threshold and Viterbi\n";
    }
    // Joins the labels of the chosen detectors that have a theory. If none has, the line still
    // appears and says "none", adding "with faults" when there are any.
    std::string theory;
    for (DetectorKind kind : ChosenDetectors(e)) {
        if (!HasTheory(kind)) continue;
        theory += (theory.empty() ? "" : "; ") + std::string(DetectorTitle(kind)) + " " + TheoryLabelFor(kind, e);
    }
    text += "# theory: " + (theory.empty() ? std::string(e.Faults.Any() ? "none with faults" : "none") : theory) +
            (Mixed() ? "; 95% intervals: MC from the error events, IS from the spread of its " +
                           std::to_string(BlockBits) + "-bit blocks, whose errors are those under the bias\n"
                     : "; 95% intervals from the error events\n");
    text += "# error events: errors at most " + std::to_string(EventGap) + " bits apart";
    if (e.Detectors[static_cast<int>(DetectorKind::Viterbi)]) {
        text += "; predicted: the Viterbi rate from the Gaussian tail of its margins";
        // Needed in mixed runs because a Viterbi figure measured by importance sampling has no
        // prediction from its margins.
        if (Mixed()) text += " (by Monte Carlo only)";
    }
    text += '\n';

    // Group titles centred over their columns, then the column titles,
    // between rules of the same shape.
    std::string rule = "#", titles = "#";
    // Gathered in the shape of a row's cells, a vector for each group, so that Line can set the
    // titles exactly as it sets the figures.
    std::vector<std::vector<std::string>> columnTitles;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        int width = 0;
        std::vector<std::string> names;
        for (const Column& c : groups_[g].Columns) {
            // Three more than the cell: the blank Line puts before it and the " |" after it.
            width += c.Width + 3;
            names.push_back(c.Title);
        }
        // The last column is followed by the single blank of " ||", not by two characters. Widths
        // 6, 6 and 10 give 9 + 9 + 13 - 1 = 30, and the "||" then falls under that of the rows.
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

// The sector pointer may be null, which prints dashes if the table has sector columns.
std::string ResultTable::Row(const PointResult& point, const SectorPoint* sector) const {
    return Line(Cells(point, sector), false);
}

// Cells come back unpadded, one vector for each entry of groups_.
std::vector<std::vector<std::string>> ResultTable::Cells(const PointResult& point, const SectorPoint* sector) const {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({Shortest(point.SnrDb), Fixed(point.Sigma, 2)});
    if (!Mixed()) cells.back().push_back(std::to_string(point.Bits));
    if (settings_.Engine.Channel.Lorentzian()) {
        // A point that carries no equaliser design still fills both columns, with dashes, so that
        // the later cells keep their places.
        const Equaliser* eq = point.Lorentzian ? &point.Lorentzian->Design : nullptr;
        // The enhancement is a power ratio, hence 10 log10: a factor of 2 is shown as 3.01 dB.
        cells.back().push_back(eq ? Fixed(10 * std::log10(eq->NoiseEnhancement), 2) : "-");
        cells.back().push_back(eq ? Fixed(eq->ResidualIsiRms, 2) : "-");
    }
    // The long wording is for the plain Monte Carlo table, where this column ends the line; mixed
    // groups use the bare "INCOMPLETE" because more columns follow.
    const auto stop = [](StopReason reason) {
        return reason == StopReason::Interrupted ? std::string("INCOMPLETE (interrupted)") : StopReasonName(reason);
    };
    for (DetectorKind kind : ChosenDetectors(settings_.Engine)) {
        const DetectorFigures f = Figures(point, kind, settings_.Engine);
        std::vector<std::string> c;
        // Assigned before the common figures are appended, as "by" and "bits" head each mixed
        // group.
        if (Mixed()) c = {f.Weighted ? "IS" : "MC", std::to_string(f.Bits)};
        c.insert(c.end(), {std::to_string(f.Errors), OrDash(f.Ber, 3),
                           OrDash(f.Interval ? std::optional(f.Interval->Low) : std::nullopt, 2),
                           OrDash(f.Interval ? std::optional(f.Interval->High) : std::nullopt, 2)});
        // Asks HasTheory, as the constructor did, and not whether f.Theory is set: a void theory
        // must still give a cell, or the ones after it would slip one column to the left.
        if (HasTheory(kind)) c.push_back(OrDash(f.Theory, 2));
        if (kind == DetectorKind::Viterbi) c.push_back(OrDash(f.Predicted ? std::optional(f.Predicted->Ber) : std::nullopt, 2));
        if (Mixed()) c.push_back(f.Reason == StopReason::Interrupted ? "INCOMPLETE" : StopReasonName(f.Reason));
        cells.push_back(c);
    }
    if (settings_.Sector.On()) {
        if (sector) {
            const SectorFigures f = FiguresOf(*sector);
            cells.push_back({std::to_string(f.Sectors), std::to_string(f.Failed), std::to_string(f.Miscorrected),
                             OrDash(f.Rate, 3), OrDash(f.Interval ? std::optional(f.Interval->Low) : std::nullopt, 2),
                             OrDash(f.Interval ? std::optional(f.Interval->High) : std::nullopt, 2),
                             OrDash(f.Predicted, 2)});
        } else {
            cells.push_back(std::vector<std::string>(7, "-"));
        }
    }
    if (Mixed()) {
        cells.push_back({Duration(point.Seconds)});
    } else {
        cells.push_back({Fixed(MegabitsPerSecond(point), 1), Duration(point.Seconds), stop(point.Reason)});
    }
    return cells;
}
