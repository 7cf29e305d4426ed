// Pixels, spans, lines and clears.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Fixed stamps: each stamp at (3, 3) on a 8 x 8 picture, shown top row first.

struct StampCase {
    const char* name;
    // PutPixel and the block routines share this signature, so they go into the table without
    // wrappers. The last int is the colour.
    void (*stamp)(RowTable, int, int, int);
    std::string picture;
};

class Stamp : public testing::TestWithParam<StampCase> {};

TEST_P(Stamp, WritesExactlyItsPixels) {
    TestBitmap bmp(8, 8);
    GetParam().stamp(bmp.Rows(), 3, 3, 0x107);  // only the low byte counts
    // The box starts at its upper left corner, column 0 of row 7, and runs downwards. The fifth
    // line of each expected picture is therefore row 3, and the fourth is row 4.
    EXPECT_EQ(bmp.Picture(0, 7, 8, 8), GetParam().picture);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, Stamp, testing::Values(
    StampCase{"PutPixel", PutPixel, Art({
        "........", "........", "........", "........",
        "...7....", "........", "........", "........"})},
    StampCase{"PutPixel2", PutPixel2, Art({
        "........", "........", "........", "........",
        "...77...", "........", "........", "........"})},
    StampCase{"PutPixel3", PutPixel3, Art({
        "........", "........", "........", "........",
        "...777..", "........", "........", "........"})},
    StampCase{"PutPixel4", PutPixel4, Art({
        "........", "........", "........", "........",
        "...7777.", "........", "........", "........"})},
    StampCase{"PutBlock1x2", PutBlock1x2, Art({
        "........", "........", "........", "...7....",
        "...7....", "........", "........", "........"})},
    StampCase{"PutBlock2x2", PutBlock2x2, Art({
        "........", "........", "........", "...77...",
        "...77...", "........", "........", "........"})},
    StampCase{"PutPlus3x3", PutPlus3x3, Art({
        "........", "........", "........", "...7....",
        "..777...", "...7....", "........", "........"})},
    StampCase{"PutBlock3x3", PutBlock3x3, Art({
        "........", "........", "........", "..777...",
        "..777...", "..777...", "........", "........"})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// Solid lines

TEST(Lines, EndsInEitherOrderDrawTheSameInclusiveSpan) {
    TestBitmap forward(16, 16), backward(16, 16);
    // HLine takes its row between the two columns, while VLine takes its column first and then the
    // two rows.
    HLine(forward.Rows(), 6, 2, 12, 9);
    HLine(backward.Rows(), 12, 2, 6, 9);
    VLine(forward.Rows(), 3, 4, 10, 9);
    VLine(backward.Rows(), 3, 10, 4, 9);
    EXPECT_EQ(forward.Picture(0, 15, 16, 16), backward.Picture(0, 15, 16, 16));
    // Columns 6 to 12 and rows 4 to 10 are seven pixels each with both ends included. The lines
    // share no pixel, as column 3 lies left of the horizontal one, so the counts simply add up.
    EXPECT_EQ(forward.CountNot(0), 7 + 7);
    for (int x = 6; x <= 12; ++x) EXPECT_EQ(forward.At(x, 2), 9) << x;
    for (int y = 4; y <= 10; ++y) EXPECT_EQ(forward.At(3, y), 9) << y;
}

// Both ends belong to the line, so equal ends still leave one pixel to draw.
TEST(Lines, EqualEndsDrawOnePixel) {
    TestBitmap bmp(8, 8);
    HLine(bmp.Rows(), 5, 1, 5, 3);
    VLine(bmp.Rows(), 2, 6, 6, 4);
    EXPECT_EQ(bmp.Picture(0, 7, 8, 8), Art({"........", "..4.....", "........", "........",
                                           "........", "........", ".....3..", "........"}));
}

// ---------------------------------------------------------------------------
// Pattern lines

std::string RowBits(const TestBitmap& bmp, int y, int x0, int x1) {
    // Any nonzero pixel becomes '#', so the strings compare where a pattern is on and not its
    // colour. Both x0 and x1 are included.
    std::string s;
    for (int x = x0; x <= x1; ++x) s += bmp.At(x, y) ? '#' : '.';
    return s;
}

TEST(PatternLines, DashesFollowTheWordAndLeaveItRotated) {
    TestBitmap bmp(512, 4);
    // Bit 0 belongs to the first pixel: eight on, then eight off. The line starts at column 8, so
    // the dashes cover the columns in which bit 3 of x is set, such as 8 to 15 and 24 to 31.
    std::uint16_t word = 0x00FF;
    PatternHLine(bmp.Rows(), 8, 1, 511, 10, word);
    EXPECT_EQ(word, 0xFF00);  // 504 pixels: rotated by 504 mod 16 = 8
    for (int x = 0; x < 512; ++x) {
        const bool dash = x >= 8 && (x & 8) != 0;
        ASSERT_EQ(bmp.At(x, 1), dash ? 10 : 0) << "column " << x;
    }
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST(PatternLines, ConsecutiveCallsContinueThePhase) {
    TestBitmap once(40, 2), twice(40, 2);
    // The word is passed by reference and carries the phase from one call to the next, so each
    // line needs a variable of its own.
    std::uint16_t a = 0x0F0F, b = 0x0F0F;
    PatternHLine(once.Rows(), 0, 0, 39, 5, a);
    // This call draws 13 pixels and leaves the word as 0x7878, whose bit 0 is bit 13 of the
    // original. The next call must start at column 13; repeating column 12 would shift the pattern
    // by one.
    PatternHLine(twice.Rows(), 0, 0, 12, 5, b);
    PatternHLine(twice.Rows(), 13, 0, 39, 5, b);
    EXPECT_EQ(RowBits(once, 0, 0, 39), RowBits(twice, 0, 0, 39));
    EXPECT_EQ(a, b);
}

TEST(PatternLines, SixteenPixelsLeaveTheWordUnchanged) {
    TestBitmap bmp(32, 2);
    std::uint16_t word = 0x1234;
    // Columns 3 to 18 are 16 pixels, one full turn of the 16-bit word.
    PatternHLine(bmp.Rows(), 3, 0, 18, 1, word);
    EXPECT_EQ(word, 0x1234);
}

TEST(PatternLines, PatternStartsAtTheLeftEndWhicheverOrder) {
    TestBitmap given(32, 2), sorted(32, 2);
    std::uint16_t w1 = 0x0007, w2 = 0x0007;  // three on, thirteen off
    // The right end is given first. A pattern begun there would light columns 28 to 26, but the
    // expected row lights 4 to 6 and again 20 to 22, sixteen columns further on.
    PatternHLine(given.Rows(), 28, 0, 4, 1, w1);
    PatternHLine(sorted.Rows(), 4, 0, 28, 1, w2);
    EXPECT_EQ(RowBits(given, 0, 0, 31), RowBits(sorted, 0, 0, 31));
    EXPECT_EQ(RowBits(given, 0, 0, 31), "....###.............###.........");
}

TEST(PatternLines, AllOnesIsSolidAndZeroDrawsNothing) {
    TestBitmap bmp(20, 4);
    // Rotation cannot change a word of equal bits, so both keep their value although 20 pixels is
    // not a multiple of 16.
    std::uint16_t ones = 0xFFFF, zero = 0;
    PatternHLine(bmp.Rows(), 0, 0, 19, 2, ones);
    PatternHLine(bmp.Rows(), 0, 2, 19, 2, zero);
    EXPECT_EQ(RowBits(bmp, 0, 0, 19), std::string(20, '#'));
    EXPECT_EQ(RowBits(bmp, 2, 0, 19), std::string(20, '.'));
    EXPECT_EQ(ones, 0xFFFF);
    EXPECT_EQ(zero, 0);
}

TEST(PatternLines, VerticalPatternStartsAtTheLowerRowAndStepsUp) {
    TestBitmap bmp(4, 12);
    std::uint16_t word = 0b0101'0011;  // bottom-up: on on off off on off on off...
    // The upper row is given first, yet bit 0 goes to row 2. The eight bits then light rows 2, 3,
    // 6 and 8, and the picture shows them in reverse because its top line is row 11.
    PatternVLine(bmp.Rows(), 1, 9, 2, 6, word);
    EXPECT_EQ(bmp.Picture(0, 11, 4, 12), Art({"....", "....", "....", ".6..", "....", ".6..",
                                             "....", "....", ".6..", ".6..", "....", "...."}));
}

// ---------------------------------------------------------------------------
// Colour ramp

std::vector<int> RowValues(const TestBitmap& bmp, int y, int x0, int x1) {
    // Values are collected as int, so that a failed comparison prints numbers instead of
    // characters.
    std::vector<int> v;
    for (int x = x0; x <= x1; ++x) v.push_back(bmp.At(x, y));
    return v;
}

TEST(GradientHLine, RampsToNearestFromTheSmallerColour) {
    TestBitmap up(40, 2), down(40, 2);
    // Six steps cover 255 levels, 42.5 each. The halves round up: 42.5 gives 43, 127.5 gives 128
    // and 212.5 gives 213.
    GradientHLine(up.Rows(), 3, 0, 9, 0, 255);
    EXPECT_EQ(RowValues(up, 0, 3, 9), (std::vector<int>{0, 43, 85, 128, 170, 213, 255}));
    GradientHLine(down.Rows(), 3, 0, 9, 255, 0);
    EXPECT_EQ(RowValues(down, 0, 3, 9), (std::vector<int>{255, 213, 170, 128, 85, 43, 0}));
    // The columns just outside the span must stay at the background value.
    EXPECT_EQ(up.At(2, 0), 0);
    EXPECT_EQ(up.At(10, 0), 0);
}

TEST(GradientHLine, SwappingBothEndsWithTheirColoursChangesNothing) {
    TestBitmap a(32, 2), b(32, 2);
    GradientHLine(a.Rows(), 2, 1, 27, 10, 60);
    GradientHLine(b.Rows(), 27, 1, 2, 60, 10);
    std::vector<int> expected;
    // 50 levels over 25 steps is exactly 2 per column, so rounding plays no part and the order of
    // the ends is all that is tested.
    for (int c = 10; c <= 60; c += 2) expected.push_back(c);
    EXPECT_EQ(RowValues(a, 1, 2, 27), expected);
    EXPECT_EQ(RowValues(b, 1, 2, 27), expected);
}

TEST(GradientHLine, EqualEndsWriteNothing) {
    // The background is 1, not 0, because one of the two colours is 0 and would not show on a
    // zeroed picture.
    TestBitmap bmp(8, 2, 1);
    // Unlike HLine, a ramp with equal ends draws no pixel at all, whichever colours are given.
    GradientHLine(bmp.Rows(), 4, 0, 4, 0, 200);
    EXPECT_EQ(bmp.CountNot(1), 0);
}

TEST(GradientHLine, LongFractionalRampEndsOneShort) {
    TestBitmap bmp(512, 2);
    // 500 steps share 255 levels, 0.51 per column. The last pixel is expected at 254, so a caller
    // cannot count on a long ramp reaching the end colour exactly, as the six-step ramp does.
    GradientHLine(bmp.Rows(), 5, 0, 505, 0, 255);
    EXPECT_EQ(bmp.At(5, 0), 0);
    EXPECT_EQ(bmp.At(505, 0), 254);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// ---------------------------------------------------------------------------
// Bands of rows

TEST(Bands, ClearRowsZeroesTheLowestRowsOnly) {
    TestBitmap bmp(16, 8, 0x33);
    ClearRows(bmp.Rows(), 5);
    // Looking at the last column shows that a row is cleared over its full width, and the count
    // below covers the remaining pixels.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(bmp.At(15, y), y < 5 ? 0 : 0x33) << y;
    EXPECT_EQ(bmp.CountNot(0x33), 5 * 16);
    // A count of zero clears nothing, so the total stays at 80.
    ClearRows(bmp.Rows(), 0);
    EXPECT_EQ(bmp.CountNot(0x33), 5 * 16);
}

TEST(Bands, ClearRowRangeZeroesItsRowsOnly) {
    TestBitmap bmp(8, 10, 0x44);
    // The last argument is a number of rows, not an end row: 3 and 4 clear rows 3 to 6.
    ClearRowRange(bmp.Rows(), 3, 4);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(bmp.At(0, y), y >= 3 && y <= 6 ? 0 : 0x44) << y;
    EXPECT_EQ(bmp.CountNot(0x44), 4 * 8);
    ClearRowRange(bmp.Rows(), 8, 0);
    EXPECT_EQ(bmp.CountNot(0x44), 4 * 8);
}

TEST(Bands, FillBufferRoundsTheByteCountDownToWholeWords) {
    TestBitmap bmp(16, 4);
    FillBuffer(bmp.Rows(), 10, 3, 0x1EE);
    // 30 bytes requested from the start of row 0: 28 written, pitch ignored.
    EXPECT_EQ(bmp.Picture(0, 1, 16, 2), Art({"############....", "################"}));
    // Row 0 takes 16 of the 28 bytes and row 1 the other 12, so column 11 is the last byte
    // written. Column 12 would be the 29th, which falls in the incomplete word.
    EXPECT_EQ(bmp.At(11, 1), 0xEE);
    EXPECT_EQ(bmp.At(12, 1), 0);
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST(Bands, ScrollRowsUp1MovesRowsUpAndKeepsRowZero) {
    TestBitmap bmp(8, 6);
    // Each row gets its own value in its own column, so the picture shows which row ended up
    // where.
    for (int y = 0; y < 6; ++y) bmp.At(y, y) = static_cast<std::uint8_t>(y + 1);
    // A count of 4 covers rows 0 to 3 and makes three moves: 2 to 3, 1 to 2 and 0 to 1. Row 0
    // keeps its content and rows 4 and 5 stay put. Copying the lowest row first would spread row 0
    // over all four.
    ScrollRowsUp1(bmp.Rows(), 4);
    EXPECT_EQ(bmp.Picture(0, 5, 8, 6), Art({".....6..", "....5...", "..3.....", ".2......",
                                           "1.......", "1......."}));
    ScrollRowsUp1(bmp.Rows(), 1);  // moves nothing
    EXPECT_EQ(bmp.Picture(0, 5, 8, 6), Art({".....6..", "....5...", "..3.....", ".2......",
                                           "1.......", "1......."}));
    EXPECT_TRUE(bmp.GuardsIntact());
}

}  // namespace
