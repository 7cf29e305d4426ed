#include "raster/arithmetic/path_step.h"
#include "raster/raster.h"

using path_step::Accumulate;
using path_step::DiagonalFraction;
using path_step::IsDiagonal;

// One pattern bit per point, and one more each time the diagonal steps have
// added up to a whole extra pixel, so dashes keep their length on curves.
void PatternPointRefs(RowTable rows, const PointXY* const* refs, int n, int colour,
                      std::uint16_t& pattern, std::uint16_t& accumulator) {
    const auto ink = static_cast<std::uint8_t>(colour);
    std::uint16_t word = pattern;
    std::uint16_t fraction = accumulator;
    for (int i = 0; i < n; ++i) {
        const PointXY& point = *refs[i];
        if (NextPatternBit(word)) rows[point.y][point.x] = ink;
        if (i + 1 < n && IsDiagonal(point, *refs[i + 1]) &&
            Accumulate(fraction, DiagonalFraction)) {
            NextPatternBit(word);
        }
    }
    pattern = word;
    accumulator = fraction;
}

// A set bit is used up by every point; a clear bit only when the step has
// filled the accumulator, so each gap bit stretches over about 65536 / step
// points while the dashes keep their length.
void PatternPointRefsStep(RowTable rows, const PointXY* const* refs, int n, int colour,
                          std::uint16_t& pattern, std::uint16_t& accumulator, std::uint16_t step) {
    const auto ink = static_cast<std::uint8_t>(colour);
    std::uint16_t word = pattern;
    std::uint16_t fraction = accumulator;
    for (int i = 0; i < n; ++i) {
        const PointXY& point = *refs[i];
        const bool carried = Accumulate(fraction, step);
        if (carried || (word & 1u) != 0) {
            if (NextPatternBit(word)) rows[point.y][point.x] = ink;
        }
        if (i + 1 < n && IsDiagonal(point, *refs[i + 1]) &&
            Accumulate(fraction, DiagonalFraction)) {
            NextPatternBit(word);
        }
    }
    pattern = word;
    accumulator = fraction;
}

void PatternPoints(RowTable rows, const RowColumn* points, int n, int colour,
                   std::uint16_t& pattern) {
    const auto ink = static_cast<std::uint8_t>(colour);
    std::uint16_t word = pattern;
    for (int i = n - 1; i >= 0; --i) {
        if (NextPatternBit(word)) rows[points[i].row][points[i].column] = ink;
    }
    pattern = word;
}
