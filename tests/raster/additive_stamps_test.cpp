// Stamps that add to their pixels with clamping at 255.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Shapes: each stamp at (3, 3) on a 7 x 7 picture of value 1, so a pixel that
// is added to twice or not at all shows.

struct ShapeCase {
    const char* name;
    void (*stamp)(RowTable, int, int, int);
    int v;
    std::string picture;
};
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class AdditiveShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(AdditiveShape, AddsToExactlyItsPixels) {
    TestBitmap bmp(7, 7, 1);
    GetParam().stamp(bmp.Rows(), 3, 3, GetParam().v);
    EXPECT_EQ(bmp.Picture(0, 6, 7, 7, 1), GetParam().picture);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, AdditiveShape, testing::Values(
    ShapeCase{"AddBlock2x2", AddBlock2x2, 0x307, Art({  // low byte 7: 1 + 7 = 8
        ".......", ".......", "...88..", "...88..", ".......", ".......", "......."})},
    ShapeCase{"AddPlus3x3", AddPlus3x3, 8, Art({
        ".......", ".......", "...9...", "..999..", "...9...", ".......", "......."})},
    // v = 12: centre 12, edges 6, corners 3, each on top of the 1 already there.
    ShapeCase{"AddGlow3x3CentredOnXY", AddGlow3x3, 12, Art({
        ".......", ".......", "..474..", "..7D7..", "..474..", ".......", "......."})},
    // v = 3: the corners get 3 / 4 = 0 and stay as they were.
    ShapeCase{"AddGlow3x3SmallAmountRoundsDown", AddGlow3x3, 3, Art({
        ".......", ".......", "...2...", "..242..", "...2...", ".......", "......."})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The same stamps on pixels near the top clamp at 255 instead of wrapping.
TEST(AdditiveClamp, BlockAndPlusStopAt255) {
    TestBitmap bmp(8, 8, 250);
    AddBlock2x2(bmp.Rows(), 1, 1, 10);
    AddPlus3x3(bmp.Rows(), 5, 5, 255);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool block = (x == 1 || x == 2) && (y == 1 || y == 2);
            const bool plus = (x == 5 && y >= 4 && y <= 6) || (y == 5 && x >= 4 && x <= 6);
            EXPECT_EQ(bmp.At(x, y), block || plus ? 255 : 250) << x << "," << y;
        }
    }
    EXPECT_TRUE(bmp.GuardsIntact());
}

// ---------------------------------------------------------------------------
// The glow's three amounts, each clamped on its own.

struct GlowCase {
    const char* name;
    int background;
    int v;
    int centre;
    int edge;
    int corner;
};
void PrintTo(const GlowCase& c, std::ostream* os) {
    *os << c.name;
}

class Glow : public testing::TestWithParam<GlowCase> {};

TEST_P(Glow, GradesTheAmountFromCentreToCorners) {
    const GlowCase& c = GetParam();
    TestBitmap bmp(5, 5, static_cast<std::uint8_t>(c.background));
    AddGlow3x3(bmp.Rows(), 2, 2, c.v);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const int dx = x - 2, dy = y - 2;
            const int ring = dx * dx + dy * dy;  // 0 centre, 1 edge, 2 corner, more outside
            const int expected = ring == 0   ? c.centre
                                 : ring == 1 ? c.edge
                                 : ring == 2 ? c.corner
                                             : c.background;
            EXPECT_EQ(bmp.At(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, Glow, testing::Values(
    GlowCase{"V64On16",                 16,  64,  80,  48,  32},
    GlowCase{"V240On48ClampsOnlyTheCentre", 48, 240, 255, 168, 108},
    GlowCase{"V255On0",                 0,   255, 255, 127, 63},
    GlowCase{"LowByteOnly",             0,   0x1FF, 255, 127, 63},
    GlowCase{"V100On200ClampsCentreAndEdges", 200, 100, 255, 250, 225},
    GlowCase{"V1On254",                 254, 1,   255, 254, 254},
    GlowCase{"AllAt255Stay",            255, 255, 255, 255, 255}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// The vertical bar walks from y2 down to y1; ends the wrong way round give
// row y2 alone.

struct BarCase {
    const char* name;
    int y1;
    int y2;
    std::string picture;
};
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

class VBar : public testing::TestWithParam<BarCase> {};

TEST_P(VBar, AddsColumnsXToXPlus3OnItsRows) {
    TestBitmap bmp(8, 10, 128);
    AddVBar4(bmp.Rows(), 2, GetParam().y1, GetParam().y2, 144);
    EXPECT_EQ(bmp.Picture(0, 9, 8, 10, 128), GetParam().picture);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_TRUE(bmp.At(x, y) == 128 || bmp.At(x, y) == 255) << x << "," << y;
        }
    }
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, VBar, testing::Values(
    BarCase{"Rows4To7", 4, 7, Art({
        "........", "........", "..####..", "..####..", "..####..", "..####..",
        "........", "........", "........", "........"})},
    BarCase{"EndsReversedTouchRowY2Only", 7, 4, Art({
        "........", "........", "........", "........", "........", "..####..",
        "........", "........", "........", "........"})},
    BarCase{"OneRow", 3, 3, Art({
        "........", "........", "........", "........", "........", "........",
        "..####..", "........", "........", "........"})},
    BarCase{"FromRow0", 0, 1, Art({
        "........", "........", "........", "........", "........", "........",
        "........", "........", "..####..", "..####.."})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
