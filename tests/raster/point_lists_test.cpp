// Series, reference lists and (row, column) records plotted as pixels.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(PlotSeries, PutsValueIInColumnXPlusI) {
    TestBitmap bmp(12, 11);
    const std::array<std::int32_t, 6> series{3, 4, 6, 9, 9, 8};
    PlotSeries(bmp.Rows(), series.data(), 5, 6, 0x207);
    EXPECT_EQ(bmp.Picture(0, 10, 12, 11), Art({
                                              "............",  // row 10
                                              "........77..",  // row 9
                                              "..........7.",
                                              "............",
                                              ".......7....",  // row 6
                                              "............",
                                              "......7.....",
                                              ".....7......",  // row 3
                                              "............",
                                              "............",
                                              "............",
                                          }));
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST(PlotPointRefs, FollowsTheReferencesNotTheRecordOrder) {
    TestBitmap bmp(6, 5);
    const std::array<PointXY, 4> records{{{0, 0}, {5, 4}, {2, 1}, {4, 3}}};
    // Only three of the four records are referenced, out of storage order.
    const std::array<const PointXY*, 3> refs{&records[3], &records[0], &records[2]};
    PlotPointRefs(bmp.Rows(), refs.data(), 3, 0x109);
    EXPECT_EQ(bmp.Picture(0, 4, 6, 5), Art({"......", "....9.", "......", "..9...", "9....."}));
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST(PlotColouredPointRefs, EachPointTakesItsOwnColourAndTheFirstRecordWins) {
    TestBitmap bmp(5, 4);
    const std::array<ColouredPoint, 5> records{{
        {1, 1, 3},
        {2, 3, 4},
        {1, 1, 9},      // same pixel as the first record, drawn before it
        {4, 0, 0x106},  // only the low byte counts
        {0, 2, 0xF},
    }};
    std::vector<const ColouredPoint*> refs;
    for (const ColouredPoint& r : records) refs.push_back(&r);
    PlotColouredPointRefs(bmp.Rows(), refs.data(), static_cast<int>(refs.size()));
    EXPECT_EQ(bmp.Picture(0, 3, 5, 4), Art({"..4..", "F....", ".3...", "....6"}));
    EXPECT_TRUE(bmp.GuardsIntact());
}

// The records hold the row first; they are walked from the last to the first,
// each taking the next bit of the word. A 20 x 20 picture shows a swap of row
// and column as a vertical line instead of a horizontal one.
TEST(PatternPoints, WalksLastToFirstThroughThePattern) {
    TestBitmap bmp(20, 20);
    std::vector<RowColumn> records;
    for (int column = 0; column < 20; ++column) records.push_back({2, column});
    std::uint16_t word = 0x0007;  // three on, thirteen off
    PatternPoints(bmp.Rows(), records.data(), 20, 0x10B, word);
    std::string row2;
    for (int x = 0; x < 20; ++x) row2 += bmp.At(x, 2) == 0x0B ? '#' : bmp.At(x, 2) ? '?' : '.';
    // Column 19 takes bit 0: columns 19-17 on, 16-4 off, then 3-1 on again.
    EXPECT_EQ(row2, ".###.............###");
    EXPECT_EQ(bmp.CountNot(0), 6);
    EXPECT_EQ(word, 0x7000);  // rotated right by 20 mod 16 = 4
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST(PatternPoints, AllOnesDrawsEveryRecordAndZeroNone) {
    TestBitmap bmp(8, 8);
    const std::array<RowColumn, 3> records{{{1, 6}, {5, 2}, {7, 7}}};
    std::uint16_t ones = 0xFFFF, zero = 0;
    PatternPoints(bmp.Rows(), records.data(), 3, 3, zero);
    EXPECT_EQ(bmp.CountNot(0), 0);
    EXPECT_EQ(zero, 0);
    PatternPoints(bmp.Rows(), records.data(), 3, 3, ones);
    EXPECT_EQ(bmp.Picture(0, 7, 8, 8), Art({".......3", "........", "..3.....", "........",
                                            "........", "........", "......3.", "........"}));
    EXPECT_EQ(ones, 0xFFFF);
}

}  // namespace
