#include "raster/raster.h"

void PlotSeries(RowTable rows, const std::int32_t* series, int x, int n, int colour) {
    const auto ink = static_cast<std::uint8_t>(colour);
    for (int i = 0; i < n; ++i) rows[series[i]][x + i] = ink;
}

void PlotPointRefs(RowTable rows, const PointXY* const* refs, int n, int colour) {
    const auto ink = static_cast<std::uint8_t>(colour);
    for (int i = n - 1; i >= 0; --i) rows[refs[i]->y][refs[i]->x] = ink;
}

// Last to first, so where two records share a pixel the earlier one's colour
// is the one left standing.
void PlotColouredPointRefs(RowTable rows, const ColouredPoint* const* refs, int n) {
    for (int i = n - 1; i >= 0; --i) {
        const ColouredPoint& point = *refs[i];
        rows[point.y][point.x] = static_cast<std::uint8_t>(point.colour);
    }
}
