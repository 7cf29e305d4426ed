#include "raster/arithmetic/path_step.h"
#include "raster/raster.h"

// Starting the accumulator at one half rounds the diagonal allowance to the
// nearest whole pixel. Only the low 16 bits of the coordinates decide whether
// a step is diagonal.
std::int32_t PathLength(const PointXY* const* refs, int n) {
    std::int32_t length = 0;
    std::uint16_t fraction = 0x8000;
    for (int k = 0; k + 1 < n; ++k) {
        const PointXY& a = *refs[k];
        const PointXY& b = *refs[k + 1];
        ++length;
        const bool diagonal = static_cast<std::uint16_t>(a.x) != static_cast<std::uint16_t>(b.x) &&
                              static_cast<std::uint16_t>(a.y) != static_cast<std::uint16_t>(b.y);
        if (diagonal && path_step::Accumulate(fraction, path_step::DiagonalFraction)) ++length;
    }
    return length;
}

// The same measure under its second name.
std::int32_t PathLength2(const PointXY* const* refs, int n) {
    return PathLength(refs, n);
}
