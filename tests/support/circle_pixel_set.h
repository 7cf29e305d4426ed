// The pixel set of the midpoint circle of radius r, as offsets (dx, dy) from
// its centre, computed from its geometric definition rather than by stepping
// a decision value as the raster routines do. In the octant next to the
// horizontal axis, row i holds the column a whose left midpoint (a - 1/2, i)
// is the outermost one strictly inside the circle, i.e. the largest a with
// (2a - 1)^2 + 4i^2 < 4r^2; the octant runs while i <= a, and the circle is
// its eight mirror images.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <utility>

using Offset = std::pair<int, int>;  // (dx, dy), dy growing upward

inline std::set<Offset> CirclePixelSet(int r) {
    std::set<Offset> set;
    for (int i = 0;; ++i) {
        int a = r;
        while (a >= 0 && (2 * a - 1) * (2 * a - 1) + 4 * i * i >= 4 * r * r) --a;
        if (i > a) break;
        for (const int sx : {1, -1}) {
            for (const int sy : {1, -1}) {
                set.insert({sx * a, sy * i});
                set.insert({sx * i, sy * a});
            }
        }
    }
    return set;
}

// Leftmost and rightmost dx of each row dy of a pixel set.
inline std::map<int, std::pair<int, int>> RowExtents(const std::set<Offset>& set) {
    std::map<int, std::pair<int, int>> rows;
    for (const auto& [dx, dy] : set) {
        auto [it, inserted] = rows.try_emplace(dy, dx, dx);
        if (!inserted) {
            it->second.first = std::min(it->second.first, dx);
            it->second.second = std::max(it->second.second, dx);
        }
    }
    return rows;
}
