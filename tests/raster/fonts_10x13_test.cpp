// The thin and bold 10x13 faces, the quarter-turned 13x9 face and their stamps.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The bitmap holds Paper before anything is drawn; of the colour arguments
// only the low byte may land (0x0C shows as 'C', 0x03 as '3').
constexpr std::uint8_t Paper = 7;
constexpr int Ink = 0x10C;
constexpr int Background = 0x203;

// A glyph box as ASCII art from 10-bit row values, bit 9 leftmost, ink 'C'.
std::string RowsArt(const char* hexRows) {
    std::istringstream in(hexRows);
    std::string out;
    unsigned value = 0;
    while (in >> std::hex >> value) {
        // Column 0 takes bit 9, so the picture reads from left to right as the value is written in
        // binary.
        for (int c = 0; c < 10; ++c) out += ((value >> (9 - c)) & 1) ? 'C' : '.';
        out += '\n';
    }
    return out;
}

// Works on the text of a picture, so the ink inside a box can be compared with the number of
// changed pixels in the whole bitmap.
int InkCount(const std::string& art) {
    int n = 0;
    for (char c : art) n += c == 'C';
    return n;
}

using DrawByCode = void (*)(RowTable rows, int x, int y, int code, int colour);

// Brings the thin face to the same parameters as the bold one, so both fit one table. The last
// argument, false, selects transparent drawing, which leaves the paper between the strokes.
void DrawThin(RowTable rows, int x, int y, int code, int colour) {
    DrawCharThin10x13(rows, x, y, code, colour, Background, false);
}

struct Face {
    const char* name;
    DrawByCode draw;
};
// Tests of rules common to both faces loop over this table, so a face added here comes under them
// as well.
const Face UprightFaces[] = {{"thin", DrawThin}, {"bold", DrawChar10x13}};

// One upright glyph drawn alone, as 13 rows of 10 characters, top row first.
// The bitmap leaves a margin of 3 pixels round the box; anything drawn there
// fails the check that the box holds all the ink.
std::vector<std::string> DrawnBox(DrawByCode draw, int code) {
    // The box is 10 by 13, and 3 pixels on each side make 16 by 19. The y passed to the routine is
    // the top row, so the box covers columns 3 to 12 and rows 15 down to 3.
    TestBitmap bmp(16, 19, Paper);
    draw(bmp.Rows(), 3, 15, code, Ink);
    const std::string box = bmp.Picture(3, 15, 10, 13, Paper);
    // Any changed pixel outside the box, or any inside it in a colour other than the ink, makes
    // the two counts differ.
    EXPECT_EQ(bmp.CountNot(Paper), InkCount(box)) << "ink outside the box of code " << code;
    EXPECT_TRUE(bmp.GuardsIntact());
    std::vector<std::string> rows;
    std::istringstream in(box);
    // Splits the picture at its line ends, so that entry 0 is the top row. Callers index all 13
    // rows directly.
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

bool RowHasInk(const std::string& row) { return row.find('C') != std::string::npos; }

// Cases print as their names, so that the test list names them readably.
template <typename Case>
    requires requires(const Case& c) { c.name; }
// GoogleTest finds this through the namespace of the case types and uses it in place of a dump of
// their bytes. The constraint limits it to types with a name member, so plain characters keep
// their usual printing.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// ---------------------------------------------------------------------------
// The bold glyphs of the prompt line, bit for bit.

struct TabledGlyph {
    const char* name;
    char code;
    // Values are hexadecimal and separated by spaces. A glyph without descenders still needs its
    // closing zero rows, or the expected picture would be too short.
    const char* rows;  // thirteen 10-bit values, top row first
};

class BoldTabledGlyph : public testing::TestWithParam<TabledGlyph> {};

TEST_P(BoldTabledGlyph, DrawsExactlyItsRows) {
    // The 10 by 13 box sits with 2 pixels of margin on each side, from row 14 down to row 2.
    TestBitmap bmp(14, 17, Paper);
    DrawChar10x13(bmp.Rows(), 2, 14, GetParam().code, Ink);
    const std::string expected = RowsArt(GetParam().rows);
    EXPECT_EQ(bmp.Picture(2, 14, 10, 13, Paper), expected);
    // The picture covers only the box; this extends the check to the margin, which must stay
    // paper.
    EXPECT_EQ(bmp.CountNot(Paper), InkCount(expected));
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, BoldTabledGlyph, testing::Values(
    TabledGlyph{"Space",  ' ', "000 000 000 000 000 000 000 000 000 000 000 000 000"},
    TabledGlyph{"Period", '.', "000 000 000 000 000 000 000 000 038 038 000 000 000"},
    TabledGlyph{"C", 'C', "07E 0CE 186 186 180 180 180 180 0C6 07C 000 000 000"},
    TabledGlyph{"a", 'a', "000 000 000 0F8 00C 0FC 18C 18C 18C 0FE 000 000 000"},
    TabledGlyph{"c", 'c', "000 000 000 07E 1CE 180 180 180 1CE 078 000 000 000"},
    TabledGlyph{"d", 'd', "01C 00C 00C 07C 1DC 18C 18C 18C 1DC 07E 000 000 000"},
    TabledGlyph{"i", 'i', "030 000 000 0F0 030 030 030 030 030 0FC 000 000 000"},
    TabledGlyph{"k", 'k', "1C0 0C0 0C0 0DE 0D8 0F0 0F0 0D8 0CC 1EE 000 000 000"},
    TabledGlyph{"l", 'l', "0F0 030 030 030 030 030 030 030 030 0FC 000 000 000"},
    TabledGlyph{"m", 'm', "000 000 000 3FE 1FE 1B6 1B6 1B6 1B6 3FF 000 000 000"},
    TabledGlyph{"n", 'n', "000 000 000 1F8 0EC 0CC 0CC 0CC 0CC 1EE 000 000 000"},
    TabledGlyph{"o", 'o', "000 000 000 078 1CE 186 186 186 1CE 078 000 000 000"},
    TabledGlyph{"p", 'p', "000 000 000 1F8 0EE 0C6 0C6 0C6 0EE 0F8 0C0 0C0 1F0"},
    TabledGlyph{"r", 'r', "000 000 000 1FE 073 060 060 060 060 1F8 000 000 000"},
    TabledGlyph{"s", 's', "000 000 000 0FC 186 180 0FC 006 186 0FC 000 000 000"},
    TabledGlyph{"t", 't', "000 060 060 1FC 060 060 060 060 066 03C 000 000 000"},
    TabledGlyph{"u", 'u', "000 000 000 1DC 0CC 0CC 0CC 0CC 0DC 07E 000 000 000"},
    TabledGlyph{"y", 'y', "000 000 000 3CF 186 0CC 0CC 078 078 030 030 060 1C0"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// Metrics shared by the thin and the bold face (rows counted from 1 at the
// top of the box): each group of characters has its first and last inked
// row where the face's design puts them.

struct MetricRule {
    const char* name;
    // Each character of the string must meet the rule by itself, in both faces. Letters with
    // another shape therefore need a rule of their own, such as Q with its tail.
    const char* codes;
    int firstRow;
    int lastRow;
};

class UprightMetrics : public testing::TestWithParam<MetricRule> {};

TEST_P(UprightMetrics, InkSpansExactlyTheRowsOfItsGroup) {
    for (const Face& face : UprightFaces) {
        for (const char* c = GetParam().codes; *c != '\0'; ++c) {
            // Names the face and the character in a failure message, since one test case covers
            // many glyphs.
            SCOPED_TRACE(std::string(face.name) + " '" + *c + "'");
            const std::vector<std::string> rows = DrawnBox(face.draw, *c);
            // Zero stands for no ink found yet, which works because rows are counted from 1. A
            // blank glyph would keep both at 0 and fail.
            int first = 0, last = 0;
            for (int r = 1; r <= 13; ++r) {
                // Blank rows in the middle do not end the search. The bold "i" has its dot in row
                // 1, nothing in rows 2 and 3 and its stem from row 4, and still spans 1 to 10.
                if (!RowHasInk(rows[r - 1])) continue;
                if (first == 0) first = r;
                last = r;
            }
            EXPECT_EQ(first, GetParam().firstRow);
            EXPECT_EQ(last, GetParam().lastRow);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, UprightMetrics, testing::Values(
    MetricRule{"Digits", "0123456789", 1, 10},
    MetricRule{"CapitalsButQ", "ABCDEFGHIJKLMNOPRSTUVWXYZ", 1, 10},
    MetricRule{"QTail", "Q", 1, 12},
    MetricRule{"XHeightLetters", "acemnorsuvwxz", 4, 10},
    MetricRule{"AscendersAndDottedI", "bdfhkli", 1, 10},
    MetricRule{"ShortAscenderT", "t", 2, 10},
    MetricRule{"Descenders", "gpqy", 4, 13},
    MetricRule{"DottedDescenderJ", "j", 1, 13}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(UprightFaces, EveryCharacterStaysInsideItsBoxAndSpaceIsBlank) {
    for (const Face& face : UprightFaces) {
        for (int code = 32; code <= 126; ++code) {
            SCOPED_TRACE(std::string(face.name) + " code " + std::to_string(code));
            // The check that the ink stays inside the box happens within this call.
            const std::vector<std::string> rows = DrawnBox(face.draw, code);
            bool inked = false;
            for (const std::string& row : rows) inked = inked || RowHasInk(row);
            // Space must be blank and every other printable code must leave some ink, so an empty
            // glyph in the table cannot go unnoticed.
            EXPECT_EQ(inked, code != ' ');
        }
    }
}

TEST(UprightFaces, StoredRowsLeaveTheirUnusedHighBitsClear) {
    // Rows of the upright faces are 10 bits wide in 16-bit words, which leaves the upper six bits
    // unused.
    for (std::uint16_t word : FontThin10x13) EXPECT_EQ(word & 0xFC00, 0);
    for (std::uint16_t word : Font10x13) EXPECT_EQ(word & 0xFC00, 0);
    // The turned face has 13-pixel rows kept at the upper end of the word, so here the unused bits
    // are the lowest three.
    for (std::uint16_t word : FontV13x9) EXPECT_EQ(word & 0x0007, 0);
}

// Width is measured along the rows only: each run of ink in a row must be at least two pixels
// long. The height of horizontal strokes is not tested.
TEST(UprightFaces, BoldStrokesAreAtLeastTwoPixelsWide) {
    for (int code = 33; code <= 126; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        for (const std::string& row : DrawnBox(DrawChar10x13, code)) {
            // The padding gives the first and last column a neighbour on both sides. Bold rows can
            // reach the edge of the box, as the 3FF of "m" does, and would otherwise need special
            // cases.
            const std::string padded = "." + row + ".";
            for (std::size_t c = 1; c + 1 < padded.size(); ++c) {
                const bool lonePixel =
                    padded[c] == 'C' && padded[c - 1] != 'C' && padded[c + 1] != 'C';
                EXPECT_FALSE(lonePixel) << row;
            }
        }
    }
}

// A stroke counts as thin when no 2 by 2 block of ink occurs. Two inked pixels side by side are
// allowed, since horizontal and slanted strokes need them.
TEST(UprightFaces, ThinStrokesAreOnePixelWideExceptTheSquareDots) {
    const std::string squareDots = ".,:;";
    for (int code = 33; code <= 126; ++code) {
        // These four characters are built from square dots, which are such blocks by design.
        if (squareDots.find(static_cast<char>(code)) != std::string::npos) continue;
        SCOPED_TRACE("code " + std::to_string(code));
        const std::vector<std::string> rows = DrawnBox(DrawThin, code);
        // Row r and column c are the upper left corner of the block, so both loops stop one short
        // of the edge to keep r + 1 and c + 1 inside the box.
        for (int r = 0; r + 1 < 13; ++r) {
            for (int c = 0; c + 1 < 10; ++c) {
                const bool block = rows[r][c] == 'C' && rows[r][c + 1] == 'C' &&
                                   rows[r + 1][c] == 'C' && rows[r + 1][c + 1] == 'C';
                // Reported positions count from 1, like the rows of the metrics above.
                EXPECT_FALSE(block) << "2 x 2 block at row " << r + 1 << ", column " << c + 1;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Character codes

TEST(UprightFaces, CodesAreTakenAsBytesAndThoseWithoutAGlyphDrawZero) {
    struct Case {
        int code;
        char same;
    };
    // Only the low byte selects the glyph: 0x143 becomes 0x43, which is "C", and -1 becomes 255.
    // The codes 0, 31, 127, 200 and 255 lie outside 32 to 126 and must show the digit zero.
    const Case cases[] = {{0x143, 'C'}, {-1, '0'}, {0, '0'}, {31, '0'}, {127, '0'}, {200, '0'}};
    for (const Face& face : UprightFaces) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(face.name) + " code " + std::to_string(c.code));
            EXPECT_EQ(DrawnBox(face.draw, c.code), DrawnBox(face.draw, c.same));
        }
    }
}

// ---------------------------------------------------------------------------
// Strings

TEST(DrawText10x13, PromptLineBoxesAbutWithoutOverlap) {
    const char* prompt = "Click display to start or stop simulation.";
    const int length = static_cast<int>(std::strlen(prompt));
    // The numbers below rely on this length: the last box starts at 90 + 10 * 41 = 500 and ends at
    // column 509, just inside the 512 columns.
    ASSERT_EQ(length, 42);
    TestBitmap line(512, 24, Paper);
    DrawText10x13(line.Rows(), prompt, 90, 20, Ink);

    // Each 10-column box holds exactly its own character, and all the ink of
    // the line lies in the boxes, the last of which starts at column 500.
    int inkAlone = 0;
    // Draws each character by itself at the place it has in the line, on an equally large bitmap,
    // so both pictures can be taken with the same coordinates.
    for (int i = 0; i < length; ++i) {
        TestBitmap alone(512, 24, Paper);
        DrawChar10x13(alone.Rows(), 90 + 10 * i, 20, prompt[i], Ink);
        inkAlone += alone.CountNot(Paper);
        // A neighbour reaching into this box would add ink that the lone character does not have.
        EXPECT_EQ(line.Picture(90 + 10 * i, 20, 10, 13, Paper),
                  alone.Picture(90 + 10 * i, 20, 10, 13, Paper))
            << "character " << i;
    }
    // If two characters shared an inked pixel, the line would count it once and the sum twice.
    EXPECT_EQ(line.CountNot(Paper), inkAlone);
    // The full stop is checked against fixed rows too, so the comparison does not rest solely on
    // the routine that draws single characters.
    EXPECT_EQ(line.Picture(500, 20, 10, 13, Paper),
              RowsArt("000 000 000 000 000 000 000 000 038 038 000 000 000"));
    EXPECT_TRUE(line.GuardsIntact());
}

struct TextCase {
    const char* name;
    const char* text;
    // One character for each byte of the text, chosen to look the same when drawn alone. For the
    // bytes 7, 0x01, A, 0x7F, 0xC8 and b this is "70A00b".
    const char* sameAs;  // drawn character by character
};

class DrawText10x13Codes : public testing::TestWithParam<TextCase> {};

TEST_P(DrawText10x13Codes, DrawsEachByteAsItsCharacterUntilTheZeroByte) {
    TestBitmap text(80, 16, Paper), byHand(80, 16, Paper);
    DrawText10x13(text.Rows(), GetParam().text, 3, 14, Ink);
    // The expected line is built with a fixed step of 10 columns, so a string routine that skipped
    // a byte or advanced differently for blanks would not match.
    for (int i = 0; GetParam().sameAs[i] != '\0'; ++i) {
        DrawChar10x13(byHand.Rows(), 3 + 10 * i, 14, GetParam().sameAs[i], Ink);
    }
    EXPECT_EQ(text.Picture(0, 15, 80, 16, Paper), byHand.Picture(0, 15, 80, 16, Paper));
    EXPECT_TRUE(text.GuardsIntact());
}

// The text with control codes is split into pieces because a hexadecimal escape takes in all hex
// digits that follow: joined together, \x01 and the letter A would form a single escape. In the
// last case the two spaces leave no ink but still move the full stop 20 columns to the right.
INSTANTIATE_TEST_SUITE_P(Raster, DrawText10x13Codes,
                         testing::Values(TextCase{"Empty", "", ""},
                                         TextCase{"ControlAndHighCodesDrawZero",
                                                  "7\x01"
                                                  "A\x7F\xC8"
                                                  "b",
                                                  "70A00b"},
                                         TextCase{"SpaceDrawsNothing", "  .", "  ."}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The thin face's opaque cell is its 10 x 13 box.

class ThinOpaqueCell : public testing::TestWithParam<char> {};

// Draws the same glyph twice, with only the last argument changed, and uses the transparent result
// as the reference for the ink.
TEST_P(ThinOpaqueCell, PaintsEveryPixelOfTheBoxAndNothingElse) {
    const char code = GetParam();
    TestBitmap transparent(16, 19, Paper), opaque(16, 19, Paper);
    DrawCharThin10x13(transparent.Rows(), 3, 15, code, Ink, Background, false);
    DrawCharThin10x13(opaque.Rows(), 3, 15, code, Ink, Background, true);
    // Shown with the background as '.', an opaque cell looks like the
    // transparent glyph on paper: no paper left inside, the same ink.
    EXPECT_EQ(opaque.Picture(3, 15, 10, 13, Background & 0xFF),
              transparent.Picture(3, 15, 10, 13, Paper));
    // The box accounts for all 130 changed pixels, so nothing outside it can have been painted.
    EXPECT_EQ(opaque.CountNot(Paper), 10 * 13);
    EXPECT_TRUE(opaque.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Raster, ThinOpaqueCell, testing::Values('W', '%', '_', '|'),
                         [](const auto& info) {
                             // Test names allow letters and digits but not signs such as "%", so
                             // the character appears as its number: "W" becomes Code87.
                             return "Code" + std::to_string(static_cast<int>(info.param));
                         });

TEST(DrawCharThin10x13, OpaqueSpaceIsASolidBlockOfBackground) {
    TestBitmap bmp(12, 15, Paper);
    DrawCharThin10x13(bmp.Rows(), 1, 13, ' ', Ink, Background, true);
    // Value 0, which does not occur in this bitmap, is given as the blank one, so paper and
    // background both appear as digits and the one-pixel frame of 7 is visible around the block of
    // 3.
    EXPECT_EQ(bmp.Picture(0, 14, 12, 15, 0),
              Art({"777777777777", "733333333337", "733333333337", "733333333337",
                   "733333333337", "733333333337", "733333333337", "733333333337",
                   "733333333337", "733333333337", "733333333337", "733333333337",
                   "733333333337", "733333333337", "777777777777"}));
    EXPECT_TRUE(bmp.GuardsIntact());
}

// ---------------------------------------------------------------------------
// Glyphs by group

using DrawAt = void (*)(RowTable rows, int x, int y);

// The reference is a function that draws the same glyph by its character code. It carries the face
// with it, so thin and bold groups share one test.
struct GroupCase {
    const char* name;
    int group;
    int glyph;
    DrawAt same;
};

class GroupGlyph10x13 : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupGlyph10x13, DrawsTheFaceGlyphItAddresses) {
    TestBitmap byGroup(16, 19, Paper), byCode(16, 19, Paper);
    // The routine takes the glyph before the group, whereas the cases list the group first. Both
    // are plain integers, so the compiler would not notice a swap.
    DrawGroupGlyph10x13(byGroup.Rows(), 3, 15, GetParam().glyph, GetParam().group, Ink);
    GetParam().same(byCode.Rows(), 3, 15);
    EXPECT_EQ(byGroup.Picture(0, 18, 16, 19, Paper), byCode.Picture(0, 18, 16, 19, Paper));
    // Two blank bitmaps would compare equal, so the glyph must have left some ink.
    EXPECT_GT(byGroup.CountNot(Paper), 0);
    EXPECT_TRUE(byGroup.GuardsIntact());
}

// Makes the character part of the function itself, so that each instance has the plain signature
// the case table needs. The bold version below does the same.
template <char Code>
void Thin(RowTable rows, int x, int y) {
    DrawThin(rows, x, y, Code, Ink);
}
template <char Code>
void Bold(RowTable rows, int x, int y) {
    DrawChar10x13(rows, x, y, Code, Ink);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, GroupGlyph10x13, testing::Values(
    GroupCase{"ThinDigit7", 0, 7, Thin<'7'>},
    GroupCase{"ThinPeriod", 1, 14, Thin<'.'>},
    GroupCase{"ThinQ", 2, 16, Thin<'Q'>},
    GroupCase{"ThinSmallZ", 3, 25, Thin<'z'>},
    GroupCase{"ThinPastCapitalsIsSmallA", 2, 26, Thin<'a'>},
    GroupCase{"BoldZero", 4, 0, Bold<'0'>},
    GroupCase{"BoldTilde", 5, 32, Bold<'~'>},
    GroupCase{"BoldC", 6, 2, Bold<'C'>},
    GroupCase{"BoldSmallZ", 7, 25, Bold<'z'>},
    GroupCase{"BoldPastDigitsIsExclamation", 4, 11, Bold<'!'>}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct RaisedSign {
    // These glyphs come after "z", which is glyph 25 of group 3, and beyond the 95 that the
    // character map reaches. They are addressed by group and glyph number, and with no character
    // to compare against they are given as pictures.
    const char* name;
    int glyph;
    std::string picture;
};

class ThinRaisedSign : public testing::TestWithParam<RaisedSign> {};

TEST_P(ThinRaisedSign, FollowsTheSmallLettersOfGroup3) {
    // One pixel of margin around the box puts its upper left corner at column 1, row 13.
    TestBitmap bmp(12, 15, Paper);
    DrawGroupGlyph10x13(bmp.Rows(), 1, 13, GetParam().glyph, 3, Ink);
    EXPECT_EQ(bmp.Picture(1, 13, 10, 13, Paper), GetParam().picture);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, ThinRaisedSign, testing::Values(
    RaisedSign{"DegreeSign", 26, Art({
        "....CCC...", "...C...C..", "...C...C..", "...C...C..", "....CCC...",
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", ".........."})},
    RaisedSign{"RaisedTwo", 27, Art({
        "....CC....", "...C..C...", ".....C....", "....C.....", "...CCCC...",
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", ".........."})},
    RaisedSign{"RaisedN", 28, Art({
        "...C.CC...", "...CC..C..", "...C...C..", "...C...C..", "...C...C..",
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", ".........."})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// The quarter-turned 13 x 9 face: the box grows upward from y.

TEST(DrawCharV13x9, WritesOnlyRowsYToYPlus8AndColumnsXToXPlus12) {
    // Starts after the space, because each glyph tried here must leave some ink.
    for (int code = 33; code <= 126; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        TestBitmap bmp(19, 17, Paper);
        DrawCharV13x9(bmp.Rows(), 3, 4, code, Ink);
        // The y passed in is the bottom row of this face, unlike the upright ones. From y = 4 the
        // nine rows end at 12, which is where the picture starts.
        const std::string box = bmp.Picture(3, 12, 13, 9, Paper);
        EXPECT_GT(InkCount(box), 0);
        // Ink anywhere outside columns 3 to 15 and rows 4 to 12 would make the total larger than
        // the count in the box.
        EXPECT_EQ(bmp.CountNot(Paper), InkCount(box));
        EXPECT_TRUE(bmp.GuardsIntact());
    }
}

TEST(DrawCharV13x9, LaysTheCharacterTopTowardXAndItsLeftSideOnRowY) {
    TestBitmap bmp(15, 11, Paper);
    // The letter has no symmetry, so a turn the wrong way or a mirrored glyph gives a different
    // picture.
    DrawCharV13x9(bmp.Rows(), 1, 1, 'F', Ink);
    // The upright "F" turned counter-clockwise: its top bar runs down column
    // x, its stem along row y, its middle bar halfway out.
    EXPECT_EQ(bmp.Picture(0, 10, 15, 11, Paper), Art({
                                                      "...............",
                                                      "...............",
                                                      ".C.............",
                                                      ".C...C.........",
                                                      ".C...C.........",
                                                      ".C...C.........",
                                                      ".C...C.........",
                                                      ".C...C.........",
                                                      ".CCCCCCCCCC....",
                                                      "...............",
                                                      "...............",
                                                  }));
}

TEST(DrawCharV13x9, IsTheThinFaceTurnedCounterClockwise) {
    // Upright pixel (column c, row r below the top) of the thin face, whose
    // first column is the gap between characters, lands at (x + r, y + c - 1)
    // of the turned face.
    for (int code = 32; code <= 126; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        // Both bitmaps are exactly as large as the boxes, so their coordinates can be converted
        // directly. The turned one has 9 rows because the first of the ten upright columns is
        // dropped.
        TestBitmap upright(10, 13, Paper), turned(13, 9, Paper);
        DrawThin(upright.Rows(), 0, 12, code, Ink);
        DrawCharV13x9(turned.Rows(), 0, 0, code, Ink);
        for (int r = 0; r < 13; ++r) {
            // The dropped column must be blank, or the turned face would be missing ink that the
            // upright one shows.
            EXPECT_EQ(upright.At(0, 12 - r), Paper);
            for (int c = 1; c < 10; ++c) {
                // Row r below the top of the upright box is y = 12 - r. The upper left pixel after
                // the gap, r = 0 and c = 1, is read at (1, 12) and expected at (0, 0).
                EXPECT_EQ(turned.At(r, c - 1), upright.At(c, 12 - r)) << "r " << r << " c " << c;
            }
        }
    }
}

// This face comes with one routine by code, so a character is enough as the reference and no
// drawing function is needed. The group numbers mean the same as for the thin face.
struct GroupCaseV {
    const char* name;
    int group;
    int glyph;
    char code;
};

class GroupGlyphV13x9 : public testing::TestWithParam<GroupCaseV> {};

TEST_P(GroupGlyphV13x9, DrawsTheFaceGlyphItAddresses) {
    TestBitmap byGroup(19, 15, Paper), byCode(19, 15, Paper);
    // Glyph comes before group here too. The box covers columns 3 to 15 and rows 3 to 11, which
    // leaves 3 pixels of margin on each side.
    DrawGroupGlyphV13x9(byGroup.Rows(), 3, 3, GetParam().glyph, GetParam().group, Ink);
    DrawCharV13x9(byCode.Rows(), 3, 3, GetParam().code, Ink);
    // Compares the whole bitmap rather than just the box, so a glyph drawn in the wrong place
    // fails as well.
    EXPECT_EQ(byGroup.Picture(0, 14, 19, 15, Paper), byCode.Picture(0, 14, 19, 15, Paper));
    EXPECT_GT(byGroup.CountNot(Paper), 0);
    EXPECT_TRUE(byGroup.GuardsIntact());
}

// The last case runs past its group: punctuation has 33 glyphs, numbered 0 to 32, so glyph 33 is
// the first capital.
INSTANTIATE_TEST_SUITE_P(Raster, GroupGlyphV13x9,
                         testing::Values(GroupCaseV{"Digit4", 0, 4, '4'},
                                         GroupCaseV{"Slash", 1, 15, '/'},
                                         GroupCaseV{"CapitalG", 2, 6, 'G'},
                                         GroupCaseV{"SmallY", 3, 24, 'y'},
                                         GroupCaseV{"PastPunctuationIsA", 1, 33, 'A'}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
