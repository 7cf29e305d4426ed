// The 8 x 12 face: its glyphs, its metrics, and the character, string and
// group routines that draw it.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <string>

namespace {

// Draws characters, strings and group glyphs into small test bitmaps and compares the pixels with
// expected art, with measured extents or with a second drawing. Here y grows upward: a cell drawn
// at (x, y) covers columns x to x + 8 and rows y down to y - 11, so glyph row r + 1 lies at y - r.
// InkOf turns a character code into a grid of inked pixels and ExtentOf reduces that grid to its
// bounds, which the metric tests examine code by code. The string tests build on the single
// characters, expecting transparent glyphs seven columns apart.
constexpr int Ink = 7;

// The cell as drawn at column x: column x, then the glyph's eight columns.
std::string CellArt(const std::array<std::uint8_t, 12>& rowBytes) {
    std::string out;
    for (std::uint8_t bits : rowBytes) {
        out += '.';
        // The top bit is the leftmost glyph column: 0x1C is 00011100, which gives "...777..", or
        // "....777.." after the dot for column x.
        for (int bit = 7; bit >= 0; --bit) out += (bits >> bit) & 1 ? char('0' + Ink) : '.';
        // The last row ends in a newline too, because the whole string is compared with what
        // Picture returns.
        out += '\n';
    }
    return out;
}

// What DrawChar8x12 inks for a code, as [row][column]: rows 1-12 from the
// top, columns 0-7 of the glyph (x+1 to x+8).
using Glyph = std::array<std::array<bool, 8>, 12>;

Glyph InkOf(int code) {
    // The bitmap is exactly one cell in size, so y = 11 puts the glyph's first row on the top row
    // and its twelfth on y = 0.
    TestBitmap bmp(9, 12);
    DrawChar8x12(bmp.Rows(), 0, 11, code, Ink, 0, false);
    Glyph g{};
    for (int r = 0; r < 12; ++r) {
        // Bitmap column 0 is the cell's column x and has no place in the grid, hence the 1 + c.
        // Ink there would go unseen here; the test of opaque against transparent cells looks for
        // it.
        for (int c = 0; c < 8; ++c) g[r][c] = bmp.At(1 + c, 11 - r) != 0;
    }
    return g;
}

// Rows (1-12) and columns (0-7) that a glyph inks, as [first, last]; an
// empty glyph gives first > last.
struct Extent {
    // The starting values lie just outside the grid, so the first inked pixel replaces all four.
    // The digit 0 ends as rows 1 to 9 and columns 2 to 6, while a blank glyph keeps 13 > 0 and 8 >
    // -1.
    int top = 13, bottom = 0, left = 8, right = -1;
};

Extent ExtentOf(const Glyph& g) {
    Extent e;
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (!g[r][c]) continue;
            e.top = std::min(e.top, r + 1);
            e.bottom = std::max(e.bottom, r + 1);
            e.left = std::min(e.left, c);
            e.right = std::max(e.right, c);
        }
    }
    return e;
}

std::string Name(int code) {
    // std::isalnum is defined only for unsigned char values and EOF, so callers must keep to codes
    // 0 to 255. 'A' is named "A" and the underscore "code95".
    if (std::isalnum(code)) return std::string(1, char(code));
    return "code" + std::to_string(code);
}

// ---------------------------------------------------------------------------
// The glyphs the display draws, as the program's labels need them.

struct TabledGlyph {
    const char* name;
    int code;
    // From the top row down, one byte a row, with the high bit for glyph column 0.
    std::array<std::uint8_t, 12> rows;
};

class TabledGlyphs : public testing::TestWithParam<TabledGlyph> {};

TEST_P(TabledGlyphs, DrawExactlyAsTabled) {
    TestBitmap bmp(13, 14);
    // The bitmap leaves two columns on either side of the cell and one row above and below it, so
    // stray ink has somewhere to show. The colour 0x107 must arrive as 7: only its low byte is to
    // reach the pixels.
    DrawChar8x12(bmp.Rows(), 2, 12, GetParam().code, 0x100 + Ink, 0, false);
    EXPECT_EQ(bmp.Picture(2, 12, 9, 12), CellArt(GetParam().rows));
    // Picture sees the cell alone, so the set bits are counted and held against the whole bitmap.
    // For the digit 0 that is 3 + 6 * 2 + 3 + 3 = 21 pixels.
    int inked = 0;
    for (std::uint8_t bits : GetParam().rows) inked += std::popcount(bits);
    EXPECT_EQ(bmp.CountNot(0), inked) << "ink outside the cell";
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Font8x12, TabledGlyphs, testing::Values(
    TabledGlyph{"zero", '0', {0x1C, 0x22, 0x22, 0x22, 0x2A, 0x22, 0x22, 0x22, 0x1C, 0, 0, 0}},
    TabledGlyph{"one", '1', {0x08, 0x38, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x3E, 0, 0, 0}},
    TabledGlyph{"space", ' ', {}},
    TabledGlyph{"plus", '+', {0, 0, 0x08, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08, 0, 0, 0}},
    TabledGlyph{"minus", '-', {0, 0, 0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0}},
    TabledGlyph{"period", '.', {0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0}},
    TabledGlyph{"I", 'I', {0x3E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x3E, 0, 0, 0}},
    TabledGlyph{"O", 'O', {0x1C, 0x22, 0x41, 0x41, 0x41, 0x41, 0x41, 0x22, 0x1C, 0, 0, 0}},
    TabledGlyph{"n", 'n', {0, 0, 0, 0x6C, 0x32, 0x22, 0x22, 0x22, 0x77, 0, 0, 0}},
    TabledGlyph{"p", 'p', {0, 0, 0, 0x7E, 0x21, 0x21, 0x21, 0x21, 0x3E, 0x20, 0x70, 0}},
    TabledGlyph{"t", 't', {0, 0x10, 0x10, 0x3C, 0x10, 0x10, 0x10, 0x12, 0x0C, 0, 0, 0}},
    TabledGlyph{"u", 'u', {0, 0, 0, 0x66, 0x22, 0x22, 0x22, 0x26, 0x1B, 0, 0, 0}},
    TabledGlyph{"v", 'v', {0, 0, 0, 0x77, 0x22, 0x22, 0x14, 0x14, 0x08, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The sent and decided bits under the trace: white, transparent, nine
// columns apart as the scope stamps them.
TEST(Font8x12, BitDigitsLookAsTheScopeShowsThem) {
    TestBitmap bmp(18, 12);
    // At a pitch of nine the two cells abut without sharing a column, unlike the characters of a
    // string, which are seven apart.
    DrawChar8x12(bmp.Rows(), 0, 11, '0', 15, 0, false);
    DrawChar8x12(bmp.Rows(), 9, 11, '1', 15, 0, false);
    EXPECT_EQ(bmp.Picture(0, 11, 18, 12), Art({
        "....FFF.......F...",
        "...F...F....FFF...",
        "...F...F......F...",
        "...F...F......F...",
        "...F.F.F......F...",
        "...F...F......F...",
        "...F...F......F...",
        "...F...F......F...",
        "....FFF.....FFFFF.",
        "..................",
        "..................",
        "..................",
    }));
}

// ---------------------------------------------------------------------------
// Face metrics, over every glyph

TEST(Font8x12Metrics, OnlyTheUnderscoreInksTheSharedColumn) {
    // Strings advance seven columns but a glyph is eight wide, so column 0 of one character falls
    // on column 7 of the one before. Ink in it would run into the neighbour, which only the
    // underscore is meant to do.
    for (int code = 0; code < 256; ++code) {
        const Glyph g = InkOf(code);
        bool leftmost = false;
        for (int r = 0; r < 12; ++r) leftmost |= g[r][0];
        EXPECT_EQ(leftmost, code == '_') << Name(code);
    }
}

TEST(Font8x12Metrics, DigitsStandOnRowsOneToNineInTheMiddleFiveColumns) {
    for (int code = '0'; code <= '9'; ++code) {
        const Extent e = ExtentOf(InkOf(code));
        EXPECT_EQ(e.top, 1) << Name(code);
        EXPECT_EQ(e.bottom, 9) << Name(code);
        // Columns are bounds rather than exact values, since a narrower digit may stay inside
        // columns 2 to 6.
        EXPECT_GE(e.left, 2) << Name(code);
        EXPECT_LE(e.right, 6) << Name(code);
    }
}

TEST(Font8x12Metrics, CapitalsStandOnRowsOneToNineSaveTheTailOfQ) {
    for (int code = 'A'; code <= 'Z'; ++code) {
        const Extent e = ExtentOf(InkOf(code));
        EXPECT_EQ(e.top, 1) << Name(code);
        EXPECT_EQ(e.bottom, code == 'Q' ? 10 : 9) << Name(code);
    }
}

TEST(Font8x12Metrics, SmallLettersSitOnTheXHeightWithAscendersAndDescenders) {
    const std::string ascenders = "bdfhijklt";
    const std::string descenders = "gjpqy";
    for (int code = 'a'; code <= 'z'; ++code) {
        const Extent e = ExtentOf(InkOf(code));
        const bool rises = ascenders.find(char(code)) != std::string::npos;
        const bool descends = descenders.find(char(code)) != std::string::npos;
        if (rises) {
            // Ascenders need only rise above row 4, not reach row 1: the "t" tabled above starts
            // on row 2.
            EXPECT_LT(e.top, 4) << Name(code);
        } else {
            EXPECT_EQ(e.top, 4) << Name(code);
        }
        // The "j" is in both lists, so it must rise above row 4 and also end on row 11.
        EXPECT_EQ(e.bottom, descends ? 11 : 9) << Name(code);
    }
}

TEST(Font8x12Metrics, OnlyTheVerticalBarReachesTheLastRow) {
    for (int code = 0; code < 256; ++code) {
        // The turned 11 x 7 face holds upright rows 1 to 11 only, so a glyph that newly reached
        // row 12 would lose ink there.
        EXPECT_EQ(ExtentOf(InkOf(code)).bottom == 12, code == '|') << Name(code);
    }
    // InkOf draws by character code and does not draw the markers, so they are drawn through group
    // 4 and checked on y = 0, the cell's twelfth row.
    for (int marker = 0; marker < 7; ++marker) {
        TestBitmap bmp(9, 12);
        DrawGroupGlyph8x12(bmp.Rows(), 0, 11, marker, 4, Ink);
        for (int x = 0; x < 9; ++x) EXPECT_EQ(bmp.At(x, 0), 0) << "marker " << marker;
    }
}

// Two inked pixels side by side on two rows would be a stroke two pixels wide.
TEST(Font8x12Metrics, StrokesAreOnePixelWide) {
    // The filled plot markers contain such two by two blocks by design, so the check covers
    // printable characters only. Both inner loops stop one short so that r + 1 and c + 1 stay
    // inside the grid.
    for (int code = 32; code < 127; ++code) {
        const Glyph g = InkOf(code);
        for (int r = 0; r + 1 < 12; ++r) {
            for (int c = 0; c + 1 < 8; ++c) {
                EXPECT_FALSE(g[r][c] && g[r][c + 1] && g[r + 1][c] && g[r + 1][c + 1])
                    << Name(code) << " at row " << r + 1 << ", column " << c;
            }
        }
    }
}

TEST(Font8x12Metrics, EveryPrintableCharacterButTheSpaceHasInk) {
    for (int code = 32; code < 127; ++code) {
        const Extent e = ExtentOf(InkOf(code));
        // A blank glyph keeps top 13 and bottom 0, which makes the comparison false, as the space
        // must.
        EXPECT_EQ(e.top <= e.bottom, code != ' ') << Name(code);
    }
}

TEST(DrawChar8x12, CodesWithoutAGlyphDrawTheDigitZero) {
    const Glyph zero = InkOf('0');
    // 31 and 127 are the codes just either side of the printable range 32 to 126.
    for (int code : {0, 1, 9, 10, 13, 31, 127, 128, 160, 255}) EXPECT_EQ(InkOf(code), zero) << code;
}

TEST(DrawChar8x12, OnlyTheLowByteOfTheCodeCounts) {
    // 256 + 'A' is 0x141, whose low byte is 0x41 again. A negative code must wrap in the same way,
    // -1 to 255, rather than index before the table.
    EXPECT_EQ(InkOf(256 + 'A'), InkOf('A'));
    EXPECT_EQ(InkOf(-1), InkOf(255));
}

// ---------------------------------------------------------------------------
// Plot markers: group 4, centred like "+" on the glyph's column 4, row 6 (half
// a pixel right and below for the even sizes).

std::string MarkerArt(int marker) {
    TestBitmap bmp(9, 12);
    DrawGroupGlyph8x12(bmp.Rows(), 0, 11, marker, 4, Ink);
    return bmp.Picture(0, 11, 9, 12);
}

// In these strings the first character is column x, so glyph column 4 is the sixth. A circle on
// columns 3 to 5 of its first row is centred there, while the squares span columns 2 to 7 and rows
// 4 to 9, with their centre at 4.5 and 6.5.
TEST(Font8x12Markers, ShapesAreOutlinedFilledAndCrossedAsNamed) {
    // Circles 5 x 5, squares 6 x 6, triangles 5 wide and 6 high; each filled
    // shape is its outlined one filled in.
    EXPECT_EQ(MarkerArt(1), Art({".........", ".........", ".........", "....777..",
                                 "...7...7.", "...7...7.", "...7...7.", "....777..",
                                 ".........", ".........", ".........", "........."}));
    EXPECT_EQ(MarkerArt(2), Art({".........", ".........", ".........", "....777..",
                                 "...77777.", "...77777.", "...77777.", "....777..",
                                 ".........", ".........", ".........", "........."}));
    EXPECT_EQ(MarkerArt(3), Art({".........", ".........", ".........", "...777777",
                                 "...7....7", "...7....7", "...7....7", "...7....7",
                                 "...777777", ".........", ".........", "........."}));
    EXPECT_EQ(MarkerArt(4), Art({".........", ".........", ".........", "...777777",
                                 "...777777", "...777777", "...777777", "...777777",
                                 "...777777", ".........", ".........", "........."}));
    EXPECT_EQ(MarkerArt(5), Art({".........", ".........", ".........", ".....7...",
                                 ".....7...", "....7.7..", "....7.7..", "...7...7.",
                                 "...77777.", ".........", ".........", "........."}));
    EXPECT_EQ(MarkerArt(6), Art({".........", ".........", ".........", ".....7...",
                                 ".....7...", "....7.7..", "....7.7..", "...77777.",
                                 "...77777.", ".........", ".........", "........."}));
    // The crossed circle, 7 x 5: both diagonals meet at the centre.
    EXPECT_EQ(MarkerArt(0), Art({".........", ".........", ".........", "...77777.",
                                 "..7.7.7.7", "..7..7..7", "..7.7.7.7", "...77777.",
                                 ".........", ".........", ".........", "........."}));
}

// ---------------------------------------------------------------------------
// Group addressing

struct GroupCase {
    const char* name;
    int group;
    // Counted from 0 within the group. Group 1 runs through the punctuation in code order,
    // skipping digits and letters: 16 characters from the space to "/", so ":" is 16, then 7 up to
    // "@", so "[" is 23. An index past the end of a group goes on into the next one: with ten
    // digits, glyph 11 of group 0 is glyph 1 of group 1, the "!".
    int glyph;
    int code;  // the character that the group glyph must look like
};

class GroupGlyphs8x12 : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupGlyphs8x12, DrawTheSameGlyphAsTheCharacter) {
    // Both bitmaps start at 3 rather than 0, so a group routine that painted a background of 0
    // would differ from the transparent character.
    TestBitmap byGroup(12, 14, 3), byCode(12, 14, 3);
    DrawGroupGlyph8x12(byGroup.Rows(), 1, 12, GetParam().glyph, GetParam().group, Ink);
    DrawChar8x12(byCode.Rows(), 1, 12, GetParam().code, Ink, 0, false);
    EXPECT_EQ(byGroup.Picture(0, 13, 12, 14, 3), byCode.Picture(0, 13, 12, 14, 3));
    EXPECT_TRUE(byGroup.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Font8x12, GroupGlyphs8x12, testing::Values(
    GroupCase{"DigitOne", 0, 1, '1'},
    GroupCase{"DigitZero", 0, 0, '0'},
    GroupCase{"DigitNine", 0, 9, '9'},
    GroupCase{"FirstPunctuationIsTheSpace", 1, 0, ' '},
    GroupCase{"Exclamation", 1, 1, '!'},
    GroupCase{"Colon", 1, 16, ':'},
    GroupCase{"OpeningBracket", 1, 23, '['},
    GroupCase{"Tilde", 1, 32, '~'},
    GroupCase{"CapitalA", 2, 0, 'A'},
    GroupCase{"CapitalZ", 2, 25, 'Z'},
    GroupCase{"SmallA", 3, 0, 'a'},
    GroupCase{"SmallZ", 3, 25, 'z'},
    GroupCase{"PastTheDigitsIntoPunctuation", 0, 11, '!'},
    GroupCase{"PastTheCapitalsIntoSmallLetters", 2, 26, 'a'}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// Opaque and transparent cells

// Every code, both modes: transparent writes ink only, opaque writes the
// whole 9 x 12 cell, ink where the transparent stamp inks and the background
// elsewhere, column x included; nothing outside the cell changes.
TEST(DrawChar8x12, OpaqueCellIsTheTransparentInkOnTheBackground) {
    // The three values differ, so a pixel tells whether it was left alone, inked or painted as
    // background. The opaque call adds 0x300 and 0x400 to its colours, which must not change the
    // bytes written.
    constexpr int Fill = 0x55, Fg = 9, Bg = 2;
    for (int code = 0; code < 256; ++code) {
        TestBitmap clear(13, 16, Fill), solid(13, 16, Fill);
        DrawChar8x12(clear.Rows(), 2, 13, code, Fg, Bg, false);
        DrawChar8x12(solid.Rows(), 2, 13, code, 0x300 + Fg, 0x400 + Bg, true);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 13; ++x) {
                const bool inCell = x >= 2 && x <= 10 && y >= 2 && y <= 13;
                const int ink = clear.At(x, y);
                // Bg is passed to the transparent call as well but must not appear, and x > 2
                // forbids ink in column x. ASSERT stops at the first wrong pixel instead of
                // reporting up to 208 for each code.
                ASSERT_TRUE(ink == Fill || (inCell && x > 2 && ink == Fg))
                    << Name(code) << " transparent at " << x << "," << y;
                // The transparent drawing serves as the mask for the opaque one, so this test
                // needs no glyph table of its own.
                const int expected = !inCell ? Fill : ink == Fg ? Fg : Bg;
                ASSERT_EQ(solid.At(x, y), expected) << Name(code) << " opaque at " << x << "," << y;
            }
        }
    }
}

TEST(DrawChar8x12, OpaqueKeepsColumnXForTheBackgroundEvenBesideAFullRow) {
    TestBitmap bmp(9, 12, 0x55);  // the cell fills the bitmap exactly
    // The underscore inks all eight glyph columns, which leaves column x as the one background
    // pixel in its row.
    DrawChar8x12(bmp.Rows(), 0, 11, '_', 15, 1, true);
    EXPECT_EQ(bmp.Picture(0, 11, 9, 12), Art({
        "111111111", "111111111", "111111111", "111111111", "111111111", "111111111",
        "111111111", "111111111", "111111111", "111111111", "1FFFFFFFF", "111111111"}));
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST(DrawChar8x12, SpaceIsInvisibleTransparentAndPaintsTheCellOpaque) {
    TestBitmap bmp(11, 14, 0x55);
    DrawChar8x12(bmp.Rows(), 1, 12, ' ', 15, 6, false);
    // This must come before the opaque drawing, which changes the same bitmap.
    EXPECT_EQ(bmp.CountNot(0x55), 0);
    DrawChar8x12(bmp.Rows(), 1, 12, ' ', 15, 6, true);
    // The count and the loop below work together: 108 pixels changed, and the 108 inside the cell
    // are all 6, so none outside was touched.
    EXPECT_EQ(bmp.CountNot(0x55), 9 * 12);
    for (int y = 1; y <= 12; ++y) {
        for (int x = 1; x <= 9; ++x) EXPECT_EQ(bmp.At(x, y), 6) << x << "," << y;
    }
}

// ---------------------------------------------------------------------------
// Strings

TEST(DrawText8x12, VoltageLabelPutsItsGlyphBoxesSevenColumnsApart) {
    TestBitmap bmp(48, 14);
    // The text comes before the position here, unlike the code in DrawChar8x12.
    DrawText8x12(bmp.Rows(), "0.0v", 14, 12, Ink);
    // Boxes at columns 15-22, 22-29, 29-36 and 36-43, rows 1 to 12.
    EXPECT_EQ(bmp.Picture(14, 12, 30, 12), Art({
        "....777...........777.........",
        "...7...7.........7...7........",
        "...7...7.........7...7........",
        "...7...7.........7...7.777.777",
        "...7.7.7.........7.7.7..7...7.",
        "...7...7.........7...7..7...7.",
        "...7...7.........7...7...7.7..",
        "...7...7.........7...7...7.7..",
        "....777.....7.....777.....7...",
        "..............................",
        "..............................",
        "..............................",
    }));
    // The inks of "0", ".", "0" and "v" add up exactly because none of them meet in the shared
    // columns 22, 29 and 36.
    EXPECT_EQ(bmp.CountNot(0), 21 + 1 + 21 + 15);
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST(DrawText8x12, EmptyStringDrawsNothing) {
    TestBitmap bmp(16, 14, 0x33);
    DrawText8x12(bmp.Rows(), "", 2, 12, Ink);
    EXPECT_EQ(bmp.CountNot(0x33), 0);
}

// Control and high codes draw the digit zero and the string goes on; only
// the zero byte ends it.
TEST(DrawText8x12, CodesWithoutAGlyphDrawZeroAndDoNotEndTheString) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01A"
    // would be the single character 0x1A, and "\xFFb" would likewise swallow the "b". Where plain
    // char is signed, the last two codes are also negative, so they test the wrap to the low byte
    // within a string.
    const char text[] = "\x01" "A\x1F\x7F\x80\xFF" "b";
    const int shown[] = {'0', 'A', '0', '0', '0', '0', 'b'};
    TestBitmap drawn(64, 14), expected(64, 14);
    DrawText8x12(drawn.Rows(), text, 3, 12, 0x200 + Ink);
    for (int i = 0; i < 7; ++i) {
        // The expected picture comes from the single-character routine, one call for each entry in
        // shown, at columns 3, 10 and so on up to 45.
        DrawChar8x12(expected.Rows(), 3 + 7 * i, 12, shown[i], Ink, 0, false);
    }
    EXPECT_EQ(drawn.Picture(0, 13, 64, 14), expected.Picture(0, 13, 64, 14));
    // Nothing right of the last box (column 3 + 7 * 6 + 8 = 53).
    for (int y = 0; y < 14; ++y) {
        // If the closing zero byte were drawn like the other control codes, its digit 0 would
        // start at column 3 + 7 * 7 = 52 and ink columns 55 to 59.
        for (int x = 54; x < 64; ++x) EXPECT_EQ(drawn.At(x, y), 0) << x << "," << y;
    }
}

TEST(DrawText8x12, StringIsTransparentAndTouchesOnlyItsRows) {
    TestBitmap bmp(40, 16, 0x44);
    DrawText8x12(bmp.Rows(), "I O", 0, 13, Ink);
    for (int x = 0; x < 40; ++x) {
        // With y = 13 the cell covers rows 2 to 13, so these are the row just below it and the two
        // above.
        EXPECT_EQ(bmp.At(x, 1), 0x44);
        EXPECT_EQ(bmp.At(x, 14), 0x44);
        EXPECT_EQ(bmp.At(x, 15), 0x44);
    }
    // "I" has 5 + 7 + 5 = 17 pixels and "O" has 3 + 2 + 5 * 2 + 2 + 3 = 20. A space that painted
    // its cell would raise the count.
    EXPECT_EQ(bmp.CountNot(0x44), 17 + 20);  // the ink of "I" and "O"
}

TEST(DrawText8x12, RunOfUnderscoresJoinsIntoOneLine) {
    TestBitmap bmp(30, 12);
    DrawText8x12(bmp.Rows(), "___", 0, 11, Ink);
    // Row 11 of the cell, where the underscore lies, is y = 1 when the top is at 11.
    const std::string row = bmp.Picture(0, 1, 30, 1);
    // The three strokes cover columns 1 to 8, 8 to 15 and 15 to 22. Columns 8 and 15 are shared,
    // so the line is 3 * 8 - 2 = 22 pixels long, with seven blank columns left of the thirty.
    EXPECT_EQ(row, std::string(".") + std::string(22, '7') + std::string(7, '.') + "\n");
}

}  // namespace
