// Point lists of the midpoint circle: the quadrant arc, the closed circle and
// the row edges.
#include "raster/raster.h"
#include "tests/support/circle_pixel_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Points = std::vector<Offset>;

// Output arrays get room for exactly what the routine may write, followed by
// sentinel records that must survive.
constexpr int Spare = 4;
// Both coordinates lie far beyond the largest radius drawn here, so no real point can equal the
// sentinel by chance.
constexpr PointXY Sentinel{0x5A5A5A5A, -0x5A5A5A5A};

bool IsSentinel(const PointXY& p) { return p.x == Sentinel.x && p.y == Sentinel.y; }

// Scans from the first record that must not be written to the end of the buffer. The caller
// decides what counts as used: the full room for an arc, the exact length for circles and edges.
bool SparesIntact(const std::vector<PointXY>& buffer, int used) {
    for (int k = used; k < static_cast<int>(buffer.size()); ++k) {
        if (!IsSentinel(buffer[k])) return false;
    }
    return true;
}

// Reads n records without a bounds check, so n must not exceed the buffer. A count still at -1
// gives an empty list, which then fails the comparison.
Points ToPoints(const std::vector<PointXY>& buffer, int n) {
    Points out;
    for (int k = 0; k < n; ++k) out.emplace_back(buffer[k].x, buffer[k].y);
    return out;
}

// Two records per unit of radius are enough: radius 2 fills its 4 exactly, radius 4 uses 7 of 8.
// The formula would give no room at radius 0, which still yields the single point (0, 0).
int ArcRoom(int r) { return r == 0 ? 1 : 2 * r; }

struct Arc {
    std::vector<PointXY> buffer;
    int count;
};

// Runs the routine on a buffer filled with sentinels. The whole buffer is returned along with the
// count, so that callers can check the spare records as well as the points.
Arc BuildArc(int r) {
    Arc arc{std::vector<PointXY>(ArcRoom(r) + Spare, Sentinel), -1};
    // Starts at an impossible value, so a routine that never sets the count is noticed.
    std::int32_t count = -1;
    BuildArcPoints(r, arc.buffer.data(), count);
    arc.count = count;
    return arc;
}

// ---------------------------------------------------------------------------
// The quadrant arc

struct ArcCase {
    int r;
    Points points;
};

class ArcPoints : public testing::TestWithParam<ArcCase> {};

TEST_P(ArcPoints, ListsTheQuadrantCounterClockwise) {
    const Arc arc = BuildArc(GetParam().r);
    // Comparing vectors checks length, order and starting point together, not just which pixels
    // occur.
    EXPECT_EQ(ToPoints(arc.buffer, arc.count), GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(Raster, ArcPoints,
                         testing::Values(ArcCase{0, {{0, 0}}},
                                         ArcCase{1, {{1, 0}, {0, 1}}},
                                         ArcCase{2, {{2, 0}, {2, 1}, {1, 2}, {0, 2}}},
                                         ArcCase{3, {{3, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 3}}},
                                         ArcCase{4, {{4, 0}, {4, 1}, {3, 2}, {3, 3}, {2, 3},
                                                     {1, 4}, {0, 4}}}),
                         [](const auto& info) { return "Radius" + std::to_string(info.param.r); });

// Pins the length where listing the points would be unwieldy. Both counts stay below the room of 2
// * r, which is 20 and 200 here.
TEST(ArcPoints, CountsOfLargerRadii) {
    EXPECT_EQ(BuildArc(10).count, 15);
    EXPECT_EQ(BuildArc(100).count, 142);
}

// For every radius: the arc is the first quadrant of the circle's pixel set,
// each point once, every step to a neighbouring pixel going round
// counter-clockwise, in no more room than the caller is told to provide.
TEST(ArcPoints, IsTheQuadrantOfThePixelSetOnceInOrder) {
    // Radius 0 is left to the table above, since its room and its single point follow a different
    // rule.
    for (int r = 1; r <= 200; ++r) {
        const Arc arc = BuildArc(r);
        // The order matters: first that nothing was written past the room, then that the count
        // fits in it, and only then are that many records read from the buffer.
        ASSERT_TRUE(SparesIntact(arc.buffer, ArcRoom(r))) << "radius " << r;
        ASSERT_LE(arc.count, ArcRoom(r)) << "radius " << r;
        const Points points = ToPoints(arc.buffer, arc.count);

        std::set<Offset> quadrant;
        for (const Offset& p : CirclePixelSet(r)) {
            // Both axis ends belong to the quadrant, so (r, 0) and (0, r) are expected in the arc.
            if (p.first >= 0 && p.second >= 0) quadrant.insert(p);
        }
        EXPECT_EQ(std::set<Offset>(points.begin(), points.end()), quadrant) << "radius " << r;
        // The set comparison above hides repeated points; equal sizes rule them out.
        EXPECT_EQ(points.size(), quadrant.size()) << "radius " << r;

        EXPECT_EQ(points.front(), Offset(r, 0)) << "radius " << r;
        EXPECT_EQ(points.back(), Offset(0, r)) << "radius " << r;
        for (std::size_t k = 1; k < points.size(); ++k) {
            const int dx = points[k].first - points[k - 1].first;
            const int dy = points[k].second - points[k - 1].second;
            // A step goes left by at most one and up by at most one. The OR of dx and dy is 0 only
            // when both are 0, which would be a repeated point. At radius 2, (2, 1) to (1, 2)
            // gives dx = -1 and dy = 1.
            ASSERT_TRUE(dx <= 0 && dy >= 0 && dx >= -1 && dy <= 1 && (dx | dy) != 0)
                << "radius " << r << ", step " << k;
        }
    }
}

// ---------------------------------------------------------------------------
// The closed circle

Points BuildCircle(int r) {
    const Arc arc = BuildArc(r);
    // Four quadrants of count points share their axis points, which leaves 4 * (count - 1), and
    // one more record repeats the start: 4 * count - 3. The arc of radius 2 has 4 points, so its
    // circle has 13 records.
    std::vector<PointXY> circle(4 * arc.count - 3 + Spare, Sentinel);
    BuildCirclePoints(arc.buffer.data(), circle.data(), arc.count);
    EXPECT_TRUE(SparesIntact(circle, 4 * arc.count - 3)) << "radius " << r;
    return ToPoints(circle, 4 * arc.count - 3);
}

TEST(CirclePoints, RadiusTwoGoesRoundCounterClockwise) {
    EXPECT_EQ(BuildCircle(2), (Points{{2, 0},
                                      {2, 1},
                                      {1, 2},
                                      {0, 2},
                                      {-1, 2},
                                      {-2, 1},
                                      {-2, 0},
                                      {-2, -1},
                                      {-1, -2},
                                      {0, -2},
                                      {1, -2},
                                      {2, -1},
                                      {2, 0}}));
}

// The arc of radius 3 has 5 points, and 4 * 5 - 3 = 17.
TEST(CirclePoints, RadiusThreeHasSeventeenRecordsClosingOnItsStart) {
    const Points points = BuildCircle(3);
    ASSERT_EQ(points.size(), 17u);
    EXPECT_EQ(points.front(), Offset(3, 0));
    EXPECT_EQ(points.back(), Offset(3, 0));
}

// For every radius the list closes on (r, 0), holds every other pixel of the
// circle once, and steps between neighbouring pixels.
TEST(CirclePoints, AreThePixelSetOnceAndClosed) {
    for (int r = 2; r <= 100; ++r) {
        const Points points = BuildCircle(r);
        ASSERT_EQ(points.front(), Offset(r, 0)) << "radius " << r;
        ASSERT_EQ(points.back(), Offset(r, 0)) << "radius " << r;
        // Leaves out the closing record, the one intended repeat. If any other point occurred
        // twice, the set would be smaller than points.size() - 1.
        const std::set<Offset> distinct(points.begin(), points.end() - 1);
        EXPECT_EQ(distinct.size(), points.size() - 1) << "radius " << r;
        EXPECT_EQ(distinct, CirclePixelSet(r)) << "radius " << r;
        for (std::size_t k = 1; k < points.size(); ++k) {
            const int dx = points[k].first - points[k - 1].first;
            const int dy = points[k].second - points[k - 1].second;
            // Going all the way round, steps may have either sign, so only their size is limited,
            // and standing still is excluded.
            ASSERT_TRUE(dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && (dx | dy) != 0)
                << "radius " << r << ", step " << k;
        }
    }
}

// ---------------------------------------------------------------------------
// Row edges

struct Edges {
    Points left;
    Points right;
};

// Derives both edge lists from one arc. Each list has one record for each row from r down to -r,
// that is 2 * r + 1, so the 7 arc points of radius 4 become 9 rows.
Edges BuildEdges(int r) {
    const Arc arc = BuildArc(r);
    std::vector<PointXY> left(2 * r + 1 + Spare, Sentinel), right(2 * r + 1 + Spare, Sentinel);
    std::int32_t count = -1;
    BuildCircleEdges(arc.buffer.data(), left.data(), right.data(), arc.count, count);
    // The lists below are cut to the expected length rather than to the reported count, so a wrong
    // count shows here and cannot lead to reading past the buffers.
    EXPECT_EQ(count, 2 * r + 1) << "radius " << r;
    EXPECT_TRUE(SparesIntact(left, 2 * r + 1)) << "radius " << r;
    EXPECT_TRUE(SparesIntact(right, 2 * r + 1)) << "radius " << r;
    return {ToPoints(left, 2 * r + 1), ToPoints(right, 2 * r + 1)};
}

// Negates x and keeps the order of the rows, so the result can be compared record by record with a
// left edge.
Points Mirrored(const Points& points) {
    Points out;
    for (const auto& [x, y] : points) out.emplace_back(-x, y);
    return out;
}

struct EdgeCase {
    int r;
    Points right;
};

class CircleEdges : public testing::TestWithParam<EdgeCase> {};

// Where the arc has several points on a row, the outermost one counts: at radius 4, row 3 holds
// (3, 3) and (2, 3), and the right edge lists (3, 3).
TEST_P(CircleEdges, ListsTheOutermostPointOfEachRowFromTheTop) {
    const Edges edges = BuildEdges(GetParam().r);
    EXPECT_EQ(edges.right, GetParam().right);
    EXPECT_EQ(edges.left, Mirrored(GetParam().right));
}

INSTANTIATE_TEST_SUITE_P(Raster, CircleEdges,
                         testing::Values(EdgeCase{1, {{0, 1}, {1, 0}, {0, -1}}},
                                         EdgeCase{4, {{1, 4}, {3, 3}, {3, 2}, {4, 1}, {4, 0},
                                                      {4, -1}, {3, -2}, {3, -3}, {1, -4}}}),
                         [](const auto& info) { return "Radius" + std::to_string(info.param.r); });

// For every radius each row from r down to -r gets the extent of the disc:
// the leftmost and the rightmost pixel of the circle on that row.
TEST(CircleEdges, AreTheRowExtentsOfThePixelSet) {
    for (int r = 1; r <= 100; ++r) {
        const Edges edges = BuildEdges(r);
        const auto extents = RowExtents(CirclePixelSet(r));
        for (int k = 0; k <= 2 * r; ++k) {
            // Record 0 is the top row. At radius 4, k = 1 is row 3, whose extent runs from -3 to
            // 3.
            const int y = r - k;
            const auto& [lo, hi] = extents.at(y);
            ASSERT_EQ(edges.left[k], Offset(lo, y)) << "radius " << r << ", row " << y;
            ASSERT_EQ(edges.right[k], Offset(hi, y)) << "radius " << r << ", row " << y;
        }
    }
}

}  // namespace
