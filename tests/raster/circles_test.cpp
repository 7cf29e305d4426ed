// Midpoint circles: outlines, XORed outlines, discs and outlined discs.
#include "raster/raster.h"
#include "tests/support/circle_pixel_set.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Upper limit of the loops that try each radius in turn. The largest picture they build is 132 by
// 129 pixels.
constexpr int MaxRadius = 64;

// ---------------------------------------------------------------------------
// Small circles as pictures: each drawn around (r + 1, r + 1) on a picture
// with one untouched pixel of margin on every side.

struct SmallCase {
    // The drawing function takes only the centre and the radius; the colours are fixed in the
    // small wrappers below, so routines with different parameters fit one table.
    const char* name;
    void (*draw)(RowTable, int x, int y, int r);
    int r;
    std::string picture;
};

class SmallCircle : public testing::TestWithParam<SmallCase> {};

TEST_P(SmallCircle, DrawsThePicture) {
    const int r = GetParam().r;
    // The circle spans 2 * r + 1 pixels, plus one of margin on either side. At radius 4 the
    // picture is 11 wide, the centre is at 5 and the circle covers 1 to 9.
    const int size = 2 * r + 3;
    TestBitmap bmp(size, size);
    GetParam().draw(bmp.Rows(), r + 1, r + 1, r);
    // Rows count upward from the bottom, while a picture is listed from its top row, hence the
    // start at size - 1.
    EXPECT_EQ(bmp.Picture(0, size - 1, size, size), GetParam().picture);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// The colour has a bit set above its low byte, yet the pictures expect plain 7: only the low byte
// may reach the bitmap. The same goes for the two wrappers after it.
void Outline(RowTable rows, int x, int y, int r) { DrawCircle(rows, x, y, r, 0x107); }
// On a bitmap of zeros XOR leaves the colour itself, so the expected picture is the same as for a
// drawn outline. A pixel toggled twice would fall back to 0 and show as a gap.
void Xor(RowTable rows, int x, int y, int r) { XorCircle(rows, x, y, r, 0x107); }
void Disc(RowTable rows, int x, int y, int r) { FillDisc(rows, x, y, r, 0x109); }
// The outline colour comes first and the interior second, which the pictures show as F around C.
void Outlined(RowTable rows, int x, int y, int r) { DrawFilledCircle(rows, x, y, r, 15, 12); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, SmallCircle, testing::Values(
    SmallCase{"DrawCircle1", Outline, 1, Art({
        ".....",
        "..7..",
        ".7.7.",
        "..7..",
        "....."})},
    SmallCase{"DrawCircle2", Outline, 2, Art({
        ".......",
        "..777..",
        ".7...7.",
        ".7...7.",
        ".7...7.",
        "..777..",
        "......."})},
    SmallCase{"DrawCircle3", Outline, 3, Art({
        ".........",
        "...777...",
        "..7...7..",
        ".7.....7.",
        ".7.....7.",
        ".7.....7.",
        "..7...7..",
        "...777...",
        "........."})},
    SmallCase{"DrawCircle4", Outline, 4, Art({
        "...........",
        "....777....",
        "..77...77..",
        "..7.....7..",
        ".7.......7.",
        ".7.......7.",
        ".7.......7.",
        "..7.....7..",
        "..77...77..",
        "....777....",
        "..........."})},
    SmallCase{"XorCircle4", Xor, 4, Art({
        "...........",
        "....777....",
        "..77...77..",
        "..7.....7..",
        ".7.......7.",
        ".7.......7.",
        ".7.......7.",
        "..7.....7..",
        "..77...77..",
        "....777....",
        "..........."})},
    SmallCase{"FillDisc1", Disc, 1, Art({
        ".....",
        "..9..",
        ".999.",
        "..9..",
        "....."})},
    SmallCase{"FillDisc4", Disc, 4, Art({
        "...........",
        "....999....",
        "..9999999..",
        "..9999999..",
        ".999999999.",
        ".999999999.",
        ".999999999.",
        "..9999999..",
        "..9999999..",
        "....999....",
        "..........."})},
    SmallCase{"DrawFilledCircle1", Outlined, 1, Art({
        ".....",
        "..F..",
        ".FCF.",
        "..F..",
        "....."})},
    SmallCase{"DrawFilledCircle4", Outlined, 4, Art({
        "...........",
        "....FFF....",
        "..FFCCCFF..",
        "..FCCCCCF..",
        ".FCCCCCCCF.",
        ".FCCCCCCCF.",
        ".FCCCCCCCF.",
        "..FCCCCCF..",
        "..FFCCCFF..",
        "....FFF....",
        "..........."})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(DrawCircle, PixelCountsOfTheSmallestRadii) {
    // Entry r - 1 belongs to radius r. The counts agree with the arcs: radius 4 has 7 arc points,
    // and four quadrants without their shared ends make 4 * 6 = 24.
    const int expected[] = {4, 12, 16, 24, 28};
    for (int r = 1; r <= 5; ++r) {
        TestBitmap bmp(2 * r + 1, 2 * r + 1);
        DrawCircle(bmp.Rows(), r, r, r, 1);
        EXPECT_EQ(bmp.CountNot(0), expected[r - 1]) << "radius " << r;
    }
}

// ---------------------------------------------------------------------------
// Every radius up to 64 against the independently computed pixel set. The
// circle touches the left, bottom and top edges of a picture three columns
// wider than it, so that a stray row or a mixed-up x and y shows, and a write
// below row 0 or above the top row lands in a guard.

TestBitmap TightBitmap(int r, std::uint8_t background) {
    // The width differs from the height on purpose: 6 by 3 at radius 1, with the centre at (r, r)
    // and the spare columns on the right.
    return TestBitmap(2 * r + 4, 2 * r + 1, background);
}

// What the routine under test must leave at offset (dx, dy) from the centre.
using Expectation = std::uint8_t (*)(bool inSet, bool inSpan, std::uint8_t background);

// Pairs a routine with a rule that says, pixel by pixel, what it must leave behind. The test
// builds the wanted picture from that rule without calling any drawing routine.
struct RadiusCase {
    const char* name;
    void (*draw)(RowTable, int x, int y, int r);
    Expectation expected;
};

class EveryRadius : public testing::TestWithParam<RadiusCase> {};

TEST_P(EveryRadius, WritesExactlyTheExpectedPixels) {
    // Differs from each colour the three routines write, so an untouched pixel cannot pass for a
    // drawn one.
    constexpr std::uint8_t background = 0x30;
    for (int r = 1; r <= MaxRadius; ++r) {
        const auto set = CirclePixelSet(r);
        const auto extents = RowExtents(set);
        TestBitmap bmp = TightBitmap(r, background);
        TestBitmap want = TightBitmap(r, background);
        for (int y = 0; y < want.Height(); ++y) {
            for (int x = 0; x < want.Width(); ++x) {
                const int dx = x - r, dy = y - r;
                const auto row = extents.find(dy);
                // The span includes its two end pixels. At radius 1 the centre is not in the set
                // but lies within -1 to 1, so an outline leaves it alone while a disc fills it.
                const bool inSpan =
                    row != extents.end() && dx >= row->second.first && dx <= row->second.second;
                want.At(x, y) = GetParam().expected(set.count({dx, dy}) != 0, inSpan, background);
            }
        }
        GetParam().draw(bmp.Rows(), r, r, r);
        const int w = bmp.Width(), h = bmp.Height();
        // Comparing whole pictures covers pixels inside and outside the circle at once, and a
        // failure prints both shapes.
        ASSERT_EQ(bmp.Picture(0, h - 1, w, h, background), want.Picture(0, h - 1, w, h, background))
            << "radius " << r;
        ASSERT_TRUE(bmp.GuardsIntact()) << "radius " << r;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, EveryRadius, testing::Values(
    RadiusCase{"DrawCircle", Outline,
        [](bool inSet, bool, std::uint8_t bg) -> std::uint8_t { return inSet ? 7 : bg; }},
    RadiusCase{"FillDisc", Disc,
        [](bool, bool inSpan, std::uint8_t bg) -> std::uint8_t { return inSpan ? 9 : bg; }},
    RadiusCase{"DrawFilledCircle", Outlined,
        [](bool inSet, bool inSpan, std::uint8_t bg) -> std::uint8_t {
            // The outline must be tested first, because its pixels lie within the span too and
            // would otherwise be expected in the interior colour.
            return inSet ? 15 : inSpan ? 12 : bg;
        }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A pixel toggled twice would come back as 0x30; every pixel of the set must
// turn 0x3F, and the same call again must undo it.
TEST(XorCircle, TogglesEveryPixelOnceAndASecondCallRestores) {
    for (int r = 1; r <= MaxRadius; ++r) {
        const auto set = CirclePixelSet(r);
        TestBitmap bmp = TightBitmap(r, 0x30);
        // Only the low byte of the colour takes part: 0x30 ^ 0x0F = 0x3F.
        XorCircle(bmp.Rows(), r, r, r, 0x10F);
        int toggled = 0;
        for (const auto& [dx, dy] : set) toggled += bmp.At(r + dx, r + dy) == 0x3F;
        EXPECT_EQ(toggled, static_cast<int>(set.size())) << "radius " << r;
        // The two counts work together. The first says that each pixel of the set was toggled, the
        // second that no pixel outside the set changed.
        EXPECT_EQ(bmp.CountNot(0x30), static_cast<int>(set.size())) << "radius " << r;
        // XOR with the same value undoes itself, so an identical call must bring back the plain
        // background.
        XorCircle(bmp.Rows(), r, r, r, 0x10F);
        EXPECT_EQ(bmp.CountNot(0x30), 0) << "radius " << r;
        ASSERT_TRUE(bmp.GuardsIntact()) << "radius " << r;
    }
}

TEST(XorCircle, TogglesOverAnyPicture) {
    // The cast keeps the sum modulo 256, so neighbouring pixels differ and the values spread over
    // the byte: at (39, 29) the sum 650 is stored as 138.
    const auto original = [](int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 13); };
    TestBitmap bmp(40, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) bmp.At(x, y) = original(x, y);
    }
    // The circle covers columns 6 to 28 and rows 3 to 25, well inside the 40 by 30 bitmap, so
    // pixels on all sides are checked for staying as they were.
    XorCircle(bmp.Rows(), 17, 14, 11, 0xA5);
    const auto set = CirclePixelSet(11);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inSet = set.count({x - 17, y - 14}) != 0;
            ASSERT_EQ(bmp.At(x, y), original(x, y) ^ (inSet ? 0xA5 : 0)) << x << ", " << y;
        }
    }
}

}  // namespace
