// The 8 x 8 frame glyphs and their stamp.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>

namespace {

// Stamps glyphs 0 to 39 with DrawGlyph8x8 into small bitmaps and compares the pixels with bit rows
// written out by hand. The parameterised glyph test pins down each shape alone, and the others
// build on it: pieces placed side by side must join into a box, and pieces stamped on the same
// cell must merge into another piece. Both rely on a stamp writing its set bits and leaving the
// other pixels as they were. Coordinates name the cell's left column and top row, with y growing
// upwards, so a cell at y covers rows y down to y - 7.
constexpr int Ink = 7;

// Turns row bytes into the text form that TestBitmap::Picture returns, top row first and with a
// newline after each row, the last included, so that the two strings compare directly.
std::string CellArt(const std::array<std::uint8_t, 8>& rowBytes, char ink) {
    std::string out;
    for (std::uint8_t bits : rowBytes) {
        // Counting down from bit 7 puts the highest bit leftmost: with ink '7', 0xA0 becomes
        // "7.7.....".
        for (int bit = 7; bit >= 0; --bit) out += (bits >> bit) & 1 ? ink : '.';
        out += '\n';
    }
    return out;
}

// One glyph and its expected bits. The test name is the glyph number followed by the name, so the
// name may hold only letters, digits and underscores.
struct FrameGlyph {
    const char* name;
    int glyph;
    std::array<std::uint8_t, 8> rows;  // top row first, bit 7 at column x
};

class FrameGlyphs : public testing::TestWithParam<FrameGlyph> {};

TEST_P(FrameGlyphs, DrawExactlyTheirRows) {
    // The 8 x 8 cell at columns 2 to 9 and rows 9 down to 2 leaves a margin of two pixels on each
    // side, where stray ink would show. The fill is nonzero so that a clear bit written as 0 is
    // noticed too.
    TestBitmap bmp(12, 12, 0x44);
    // The colour passed is 0x307, yet the picture must show 7: bits above the low byte may not
    // change the result.
    DrawGlyph8x8(bmp.Rows(), 2, 9, GetParam().glyph, 0x300 + Ink);
    // Transparent: the clear bits keep the fill.
    EXPECT_EQ(bmp.Picture(2, 9, 8, 8, 0x44), CellArt(GetParam().rows, '0' + Ink));
    // The picture above covers the cell alone, so the changed pixels of the whole bitmap are
    // counted as well. Glyph 0 has 8 + 7 x 1 = 15 set bits, and a 16th changed pixel would have to
    // lie in the margin.
    int inked = 0;
    for (std::uint8_t bits : GetParam().rows) inked += std::popcount(bits);
    EXPECT_EQ(bmp.CountNot(0x44), inked) << "ink outside the cell";
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(BoxGlyphs8x8, FrameGlyphs, testing::Values(
    FrameGlyph{"SingleTopLeftCorner", 0, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
    FrameGlyph{"SingleTopEdge", 1, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    FrameGlyph{"SingleTopRightCorner", 2, {0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},
    FrameGlyph{"SingleLeftEdge", 3, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
    FrameGlyph{"SingleRightEdge", 4, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},
    FrameGlyph{"SingleBottomLeftCorner", 5, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF}},
    FrameGlyph{"SingleBottomEdge", 6, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},
    FrameGlyph{"SingleBottomRightCorner", 7, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}},
    FrameGlyph{"SingleTopEdgeStemDown", 8, {0xFF, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
    FrameGlyph{"SingleLeftEdgeBranchRight", 9, {0x80, 0x80, 0x80, 0xFF, 0x80, 0x80, 0x80, 0x80}},
    FrameGlyph{"SingleBottomEdgeStemUp", 10, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0xFF}},
    FrameGlyph{"SingleRightEdgeBranchLeft", 11, {0x01, 0x01, 0x01, 0xFF, 0x01, 0x01, 0x01, 0x01}},
    FrameGlyph{"SingleHorizontalMiddle", 12, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    FrameGlyph{"SingleVerticalMiddle", 13, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
    FrameGlyph{"SingleCross", 14, {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}},
    FrameGlyph{"DoubleTopLeftCorner", 15, {0xFF, 0x80, 0xBF, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0}},
    FrameGlyph{"DoubleTopEdge", 16, {0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
    FrameGlyph{"DoubleTopRightCorner", 17, {0xFF, 0x01, 0xFD, 0x05, 0x05, 0x05, 0x05, 0x05}},
    FrameGlyph{"DoubleLeftEdge", 18, {0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0}},
    FrameGlyph{"DoubleRightEdge", 19, {0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05}},
    FrameGlyph{"DoubleBottomLeftCorner", 20, {0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xBF, 0x80, 0xFF}},
    FrameGlyph{"DoubleBottomEdge", 21, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF}},
    FrameGlyph{"DoubleBottomRightCorner", 22, {0x05, 0x05, 0x05, 0x05, 0x05, 0xFD, 0x01, 0xFF}},
    FrameGlyph{"DoubleTopEdgeDoubleStemDown", 23, {0xFF, 0x00, 0xEF, 0x28, 0x28, 0x28, 0x28, 0x28}},
    FrameGlyph{"DoubleLeftEdgeDoubleBranchRight", 24,
               {0xA0, 0xA0, 0xBF, 0x80, 0xBF, 0xA0, 0xA0, 0xA0}},
    FrameGlyph{"DoubleBottomEdgeDoubleStemUp", 25,
               {0x28, 0x28, 0x28, 0x28, 0x28, 0xEF, 0x00, 0xFF}},
    FrameGlyph{"DoubleRightEdgeDoubleBranchLeft", 26,
               {0x05, 0x05, 0xFD, 0x01, 0xFD, 0x05, 0x05, 0x05}},
    FrameGlyph{"DoubleCross", 27, {0x28, 0x28, 0xEF, 0x00, 0xEF, 0x28, 0x28, 0x28}},
    FrameGlyph{"DoubleHorizontalMiddle", 28, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}},
    FrameGlyph{"DoubleVerticalMiddle", 29, {0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28}},
    FrameGlyph{"DoubleTopEdgeSingleStemDown", 30, {0xFF, 0x00, 0xFF, 0x10, 0x10, 0x10, 0x10, 0x10}},
    FrameGlyph{"DoubleLeftEdgeSingleBranchRight", 31,
               {0xA0, 0xA0, 0xA0, 0xBF, 0xA0, 0xA0, 0xA0, 0xA0}},
    FrameGlyph{"DoubleBottomEdgeSingleStemUp", 32,
               {0x10, 0x10, 0x10, 0x10, 0x10, 0xFF, 0x00, 0xFF}},
    FrameGlyph{"DoubleRightEdgeSingleBranchLeft", 33,
               {0x05, 0x05, 0x05, 0xFD, 0x05, 0x05, 0x05, 0x05}},
    FrameGlyph{"SingleTopEdgeDoubleStemDown", 34, {0xFF, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28}},
    FrameGlyph{"SingleLeftEdgeDoubleBranchRight", 35,
               {0x80, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0x80, 0x80}},
    FrameGlyph{"SingleBottomEdgeDoubleStemUp", 36,
               {0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0xFF}},
    FrameGlyph{"SingleRightEdgeDoubleBranchLeft", 37,
               {0x01, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0x01, 0x01}},
    FrameGlyph{"SolidBlock", 38, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    FrameGlyph{"CheckerboardStipple", 39, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}}),
    [](const auto& info) { return std::to_string(info.param.glyph) + info.param.name; });
// clang-format on

// The scope face's frame: the double corners and edges meet without gaps.
TEST(DrawGlyph8x8, DoubleFramePiecesJoinIntoABox) {
    TestBitmap bmp(24, 24);
    // Laid out as seen on screen, top row first; -1 leaves the centre cell empty.
    const int pieces[3][3] = {{15, 16, 17}, {18, -1, 19}, {20, 21, 22}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Row r of the table has its top at y = 23 - 8r, that is 23, 15 and 7, so the last
            // cell ends exactly at y = 0 and the nine cells tile the bitmap.
            if (pieces[r][c] >= 0) DrawGlyph8x8(bmp.Rows(), 8 * c, 23 - 8 * r, pieces[r][c], 14);
        }
    }
    // The third line, for instance, is 0xBF, 0xFF and 0xFD side by side: the inner line runs
    // unbroken across both seams and stops one pixel short of the outer one.
    EXPECT_EQ(bmp.Picture(0, 23, 24, 24), Art({
        "EEEEEEEEEEEEEEEEEEEEEEEE",
        "E......................E",
        "E.EEEEEEEEEEEEEEEEEEEE.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.E..................E.E",
        "E.EEEEEEEEEEEEEEEEEEEE.E",
        "E......................E",
        "EEEEEEEEEEEEEEEEEEEEEEEE",
    }));
    EXPECT_TRUE(bmp.GuardsIntact());
}

// Two glyphs whose rows, combined with OR, equal those of a third: the top edge's 0xFF and the
// middle vertical's 0x10 rows give glyph 8.
struct UnionCase {
    const char* name;
    int first;
    int second;
    int together;  // the piece that the two stamps make
};

class FrameUnions : public testing::TestWithParam<UnionCase> {};

// If the second stamp cleared its background, the left edge over the top edge would cut the top
// row from 0xFF to 0x80. The case with equal glyphs also rules out inverting, which would erase
// the first stamp. Both pictures come from DrawGlyph8x8, so the shapes themselves are left to the
// row test.
TEST_P(FrameUnions, StampingTwiceLeavesBothInks) {
    TestBitmap twice(8, 8), once(8, 8);
    DrawGlyph8x8(twice.Rows(), 0, 7, GetParam().first, Ink);
    DrawGlyph8x8(twice.Rows(), 0, 7, GetParam().second, Ink);
    DrawGlyph8x8(once.Rows(), 0, 7, GetParam().together, Ink);
    EXPECT_EQ(twice.Picture(0, 7, 8, 8), once.Picture(0, 7, 8, 8));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(BoxGlyphs8x8, FrameUnions, testing::Values(
    UnionCase{"TopAndLeftMakeTheCorner", 1, 3, 0},
    UnionCase{"RightAndBottomMakeTheCorner", 4, 6, 7},
    UnionCase{"HorizontalAndVerticalMakeTheCross", 12, 13, 14},
    UnionCase{"TopEdgeAndVerticalMakeTheTee", 1, 13, 8},
    UnionCase{"SameGlyphTwiceIsItself", 27, 27, 27}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(DrawGlyph8x8, BlockCoversTheCellAndTheStippleEveryOtherPixel) {
    // The fill differs from the ink, so finding no pixel other than 0x0F proves that all 64 were
    // written.
    TestBitmap bmp(8, 8, 0x21);
    DrawGlyph8x8(bmp.Rows(), 0, 7, 38, 0x0F);
    EXPECT_EQ(bmp.CountNot(0x0F), 0);
    EXPECT_TRUE(bmp.GuardsIntact());
    TestBitmap stipple(8, 8);
    DrawGlyph8x8(stipple.Rows(), 0, 7, 39, Ink);
    // Both 0xAA and 0x55 have four set bits, and 8 rows x 4 = 32.
    EXPECT_EQ(stipple.CountNot(0), 32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The top row is y = 7 and its byte 0xAA sets bit 7, so (0, 7) is inked and its sum is
            // odd. Each step along x or y flips both the parity and the ink. The count alone would
            // also accept the opposite phase.
            EXPECT_EQ(stipple.At(x, y) != 0, (x + y) % 2 == 1) << x << "," << y;
        }
    }
}

}  // namespace
