// The midpoint circle as point lists, offsets from the centre with y growing
// upward: the first quadrant, the closed full circle, and the two edges of
// the disc row by row.
#include "raster/raster.h"
#include "raster/shapes/midpoint_circle.h"

#include <cstdint>

void BuildArcPoints(int r, PointXY* arc, std::int32_t& count) {
    midpoint_circle::Octant octant(r);
    int n = 0;
    do {
        arc[n++] = PointXY{octant.A(), octant.I()};
        octant.Next();
    } while (octant.InOctant());
    // A diagonal point is its own mirror image; listing it twice would put a
    // repeated point into every list built from the arc.
    int k = arc[n - 1].x == arc[n - 1].y ? n - 2 : n - 1;
    for (; k >= 0; --k) arc[n++] = PointXY{arc[k].y, arc[k].x};
    count = n;
}

// Counter-clockwise from (r, 0) all the way round; the first point is repeated
// at the end so that the list closes.
void BuildCirclePoints(const PointXY* arc, PointXY* circle, int n) {
    PointXY* out = circle;
    for (int k = 0; k < n; ++k) *out++ = PointXY{arc[k].x, arc[k].y};
    for (int k = n - 2; k >= 1; --k) *out++ = PointXY{-arc[k].x, arc[k].y};
    for (int k = 0; k < n; ++k) *out++ = PointXY{-arc[k].x, -arc[k].y};
    for (int k = n - 2; k >= 0; --k) *out++ = PointXY{arc[k].x, -arc[k].y};
}

// The arc climbs inward, so the first arc point of each row (the lowest
// index) is the outermost one; walking the arc backward, that is the point
// whose row differs from the next lower index.
void BuildCircleEdges(const PointXY* arc, PointXY* left, PointXY* right, int n,
                      std::int32_t& count) {
    int rowsAbove = 0;
    for (int k = n - 1; k >= 1; --k) {
        if (arc[k].y == arc[k - 1].y) continue;
        right[rowsAbove] = PointXY{arc[k].x, arc[k].y};
        left[rowsAbove] = PointXY{-arc[k].x, arc[k].y};
        ++rowsAbove;
    }
    int m = rowsAbove;
    right[m] = PointXY{arc[0].x, arc[0].y};
    left[m] = PointXY{-arc[0].x, arc[0].y};
    ++m;
    for (int k = rowsAbove - 1; k >= 0; --k, ++m) {
        right[m] = PointXY{right[k].x, -right[k].y};
        left[m] = PointXY{left[k].x, -left[k].y};
    }
    count = m;
}
