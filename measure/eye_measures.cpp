/*
 * Reads three signal levels out of one column of a density map, then steps sideways to find how
 * long both gaps between them stay open. LevelsOf reduces a column to weighted means and spreads;
 * MeasureEye repeats it until the boundaries settle, then applies those boundaries to the
 * neighbouring columns. Valid stays false when the input does not fit or a level is empty.
 */
#include "measure/eye_measures.h"

#include <algorithm>
#include <cmath>

namespace {

// A column's samples split into three levels at two boundaries.
std::array<EyeLevel, 3> LevelsOf(std::span<const double> column, int rows, double lowMiddle, double middleHigh) {
    // Centres the rows on zero: with 5 rows the offset is 2, and rows 0 to 4 stand for -2 to 2.
    const double offset = (rows - 1) / 2.0;
    std::array<double, 3> weight{}, sum{}, squares{};
    for (int r = 0; r < rows; ++r) {
        const double w = column[static_cast<std::size_t>(r)];
        if (w <= 0) continue;
        const double v = r - offset;
        const int level = v < lowMiddle ? 0 : v < middleHigh ? 1 : 2;
        weight[level] += w;
        sum[level] += w * v;
        squares[level] += w * v * v;
    }
    const double total = weight[0] + weight[1] + weight[2];
    std::array<EyeLevel, 3> levels{};
    for (int l = 0; l < 3; ++l) {
        // An empty level keeps a Share of 0, which is what AllThere looks for.
        if (weight[l] <= 0) continue;
        const double mean = sum[l] / weight[l];
        // Rounding can take the variance slightly below zero, and its root would then be NaN.
        levels[l] = {mean, std::sqrt(std::max(0.0, squares[l] / weight[l] - mean * mean)), weight[l] / total};
    }
    return levels;
}

bool AllThere(const std::array<EyeLevel, 3>& levels) {
    return std::all_of(levels.begin(), levels.end(), [](const EyeLevel& l) { return l.Share > 0; });
}

// Means 0 and 100 with spreads of 5 give (100 - 15) - (0 + 15) = 70.
double Opening(const EyeLevel& low, const EyeLevel& high) {
    return (high.Mean - EyeContourSpreads * high.Spread) - (low.Mean + EyeContourSpreads * low.Spread);
}

double Height(const std::array<EyeLevel, 3>& levels) {
    return std::min(Opening(levels[0], levels[1]), Opening(levels[1], levels[2]));
}

}  // namespace

EyeMeasures MeasureEye(std::span<const double> cells, int columns, int rows, int columnsPerBit, int samplingColumn) {
    EyeMeasures m;
    if (samplingColumn < 0 || samplingColumn >= columns ||
        cells.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
        return m;
    }
    const auto column = [&](int c) {
        return cells.subspan(static_cast<std::size_t>(c) * static_cast<std::size_t>(rows), static_cast<std::size_t>(rows));
    };
    // The levels by Lloyd's iteration from the nominal -100, 0 and +100:
    // the boundaries halfway between the means, whatever offset the
    // channel adds.
    std::array<EyeLevel, 3> levels{};
    double lowMiddle = -50, middleHigh = 50;
    for (int pass = 0; pass < 20; ++pass) {
        levels = LevelsOf(column(samplingColumn), rows, lowMiddle, middleHigh);
        if (!AllThere(levels)) return m;
        const double a = (levels[0].Mean + levels[1].Mean) / 2, b = (levels[1].Mean + levels[2].Mean) / 2;
        // The means depend on nothing but which rows fall in which level, so once that division
        // repeats they come out identical and exact equality ends the loop.
        if (a == lowMiddle && b == middleHigh) break;
        lowMiddle = a;
        middleHigh = b;
    }
    m.Valid = true;
    m.Levels = levels;
    m.Height = Height(levels);
    m.QFactor = std::min((levels[1].Mean - levels[0].Mean) / (levels[1].Spread + levels[0].Spread),
                         (levels[2].Mean - levels[1].Mean) / (levels[2].Spread + levels[1].Spread));
    // Outward from the instant while both eyes stay open, at the instant's
    // boundaries.
    if (m.Height <= 0) return m;
    const auto open = [&](int c) {
        const std::array<EyeLevel, 3> l = LevelsOf(column(c), rows, lowMiddle, middleHigh);
        return AllThere(l) && Height(l) > 0;
    };
    int first = samplingColumn, last = samplingColumn;
    while (first > 0 && open(first - 1)) --first;
    while (last + 1 < columns && open(last + 1)) ++last;
    // Both ends count: columns 10 to 29 at 40 to a bit give 20 / 40 = 0.5.
    m.Width = double(last - first + 1) / columnsPerBit;
    return m;
}
