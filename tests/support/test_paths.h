// Point paths for the path tests, built without the library's own circle
// routines: a rounded circle, a diagonal and a staircase, each a chain of
// points where consecutive points are neighbours (x and y change by at most
// one).
#pragma once

#include "raster/raster.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace test_paths {

inline bool Neighbours(const PointXY& a, const PointXY& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

// The circle of radius r around (cx, cy), sampled finely enough that each
// coordinate moves by at most one between kept points, counter-clockwise from
// the rightmost point, without repeating the start at the end.
inline std::vector<PointXY> Circle(int cx, int cy, int r) {
    std::vector<PointXY> path;
    constexpr int Samples = 8192;
    for (int k = 0; k < Samples; ++k) {
        const double angle = 2 * std::numbers::pi * k / Samples;
        const PointXY p{cx + static_cast<int>(std::lround(r * std::cos(angle))),
                        cy + static_cast<int>(std::lround(r * std::sin(angle)))};
        if (!path.empty() && p.x == path.back().x && p.y == path.back().y) continue;
        // Cut the corner where x and y rounded over at slightly different
        // angles, so the circle takes diagonal steps as a drawn one does.
        while (path.size() >= 2 && Neighbours(path[path.size() - 2], p)) path.pop_back();
        path.push_back(p);
    }
    if (path.back().x == path.front().x && path.back().y == path.front().y) path.pop_back();
    return path;
}

// n points from (x, y) going up and to the right.
inline std::vector<PointXY> Diagonal(int x, int y, int n) {
    std::vector<PointXY> path;
    for (int i = 0; i < n; ++i) path.push_back({x + i, y + i});
    return path;
}

// From (x, y): right, diagonally up-right, up, repeated `stairs` times.
inline std::vector<PointXY> Staircase(int x, int y, int stairs) {
    std::vector<PointXY> path{{x, y}};
    for (int s = 0; s < stairs; ++s) {
        path.push_back({++x, y});
        path.push_back({++x, ++y});
        path.push_back({x, ++y});
    }
    return path;
}

// Horizontal, n points from (x, y) to the right.
inline std::vector<PointXY> Row(int x, int y, int n) {
    std::vector<PointXY> path;
    for (int i = 0; i < n; ++i) path.push_back({x + i, y});
    return path;
}

inline std::vector<const PointXY*> Refs(const std::vector<PointXY>& path) {
    std::vector<const PointXY*> refs;
    for (const PointXY& p : path) refs.push_back(&p);
    return refs;
}

inline int CountDiagonalSteps(const std::vector<PointXY>& path) {
    int d = 0;
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        d += path[k].x != path[k + 1].x && path[k].y != path[k + 1].y;
    }
    return d;
}

}  // namespace test_paths
