// Whole-buffer pixel operations: worked examples, pictures and the pitches
// and argument orders of the two-bitmap routines.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Row scrolls and rotations: rows 0 and 1 of a 16 x 3 picture move, each
// within itself; row 2 lies beyond the row count and keeps its 7s. Row 0
// holds 1 to 16 and row 1 16 down to 1 (16 shows as '#').

struct RowShiftCase {
    const char* name;
    // Called with the rows, the row count and the row length in bytes.
    void (*shift)(RowTable, int, int);
    // The expected picture with the top row first, so its last line is row 0.
    std::string picture;
};

// Test listings name the case instead of dumping its bytes.
void PrintTo(const RowShiftCase& c, std::ostream* os) {
    *os << c.name;
}

class RowShift : public testing::TestWithParam<RowShiftCase> {};

// Compares all three rows in one picture, which also shows that nothing passed from one row into
// another.
TEST_P(RowShift, MovesEachRowWithinItself) {
    TestBitmap bmp(16, 3, 7);
    for (int x = 0; x < 16; ++x) {
        bmp.At(x, 0) = static_cast<std::uint8_t>(x + 1);
        // Runs the opposite way to row 0, so rows that were swapped or mixed would not match the
        // picture.
        bmp.At(x, 1) = static_cast<std::uint8_t>(16 - x);
    }
    // Two rows of 16 bytes, two whole groups each, so a pixel also has to cross from one group to
    // the next.
    GetParam().shift(bmp.Rows(), 2, 16);
    EXPECT_EQ(bmp.Picture(0, 2, 16, 3), GetParam().picture);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, RowShift, testing::Values(
    RowShiftCase{"ScrollRowsLeft1", ScrollRowsLeft1, Art({
        "7777777777777777",
        "FEDCBA987654321.",
        "23456789ABCDEF#."})},
    RowShiftCase{"ScrollRowsLeft2", ScrollRowsLeft2, Art({
        "7777777777777777",
        "EDCBA987654321..",
        "3456789ABCDEF#.."})},
    RowShiftCase{"ScrollRowsRight1", ScrollRowsRight1, Art({
        "7777777777777777",
        ".#FEDCBA98765432",
        ".123456789ABCDEF"})},
    RowShiftCase{"ScrollRowsRight2", ScrollRowsRight2, Art({
        "7777777777777777",
        "..#FEDCBA9876543",
        "..123456789ABCDE"})},
    RowShiftCase{"RotateRowsLeft1", RotateRowsLeft1, Art({
        "7777777777777777",
        "FEDCBA987654321#",
        "23456789ABCDEF#1"})},
    RowShiftCase{"RotateRowsLeft2", RotateRowsLeft2, Art({
        "7777777777777777",
        "EDCBA987654321#F",
        "3456789ABCDEF#12"})},
    RowShiftCase{"RotateRowsRight1", RotateRowsRight1, Art({
        "7777777777777777",
        "1#FEDCBA98765432",
        "#123456789ABCDEF"})},
    RowShiftCase{"RotateRowsRight2", RotateRowsRight2, Art({
        "7777777777777777",
        "21#FEDCBA9876543",
        "F#123456789ABCDE"})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(RowShift, OnlyWholeGroupsOfARowMove) {
    // Rows of 11 bytes: the first eight pixels of each scroll, the other
    // three stay where they are.
    TestBitmap bmp(11, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 11; ++x) bmp.At(x, y) = static_cast<std::uint8_t>(x + 1);
    }
    // Only bytes 0 to 7 shift. The two places freed at 6 and 7 turn black and are not filled from
    // the 9 and A that follow, because those lie outside the whole group.
    ScrollRowsLeft2(bmp.Rows(), 2, 11);
    EXPECT_EQ(bmp.Picture(0, 1, 11, 2), Art({"345678..9AB", "345678..9AB"}));
}

// Treats the two rows as one run of 32 bytes, unlike the row scrolls, which blacken the end of
// each row.
TEST(ScrollStream, CarriesTheFirstPixelOfEachRowToTheRowBelow) {
    TestBitmap bmp(16, 3, 7);
    // Numbers the bytes 1 to 32 straight through both rows, so a moved byte tells where it came
    // from.
    for (int i = 0; i < 32; ++i) bmp.At(i % 16, i / 16) = static_cast<std::uint8_t>(i + 1);
    ScrollStreamLeft1(bmp.Rows(), 2, 16);
    // Each byte now holds what its right neighbour held: byte 0 had 1 and gets 2. The loop stops
    // before byte 31, which has no neighbour within the run.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(bmp.At(i % 16, i / 16), i + 2) << "byte " << i;
    // The 17 began at x 0 of row 1, so this is the step across the row boundary; the next line
    // checks the black that enters at the very end.
    EXPECT_EQ(bmp.At(15, 0), 17);
    EXPECT_EQ(bmp.At(15, 1), 0);
    EXPECT_EQ(bmp.Picture(0, 2, 16, 1), Art({"7777777777777777"}));
    EXPECT_TRUE(bmp.GuardsIntact());
}

// ---------------------------------------------------------------------------
// Per-pixel rules: each input value becomes its output, over 24 bytes (an
// odd number of 8-byte groups) of an 8 x 4 bitmap whose top row must stay.

struct PixelCase {
    const char* name;
    // Takes the rows and a row count. Routines with more arguments are wrapped in lambdas that fix
    // them.
    void (*op)(RowTable, int);
    // Repeated in turn over the 24 bytes. The list must not be empty, as its size is a divisor,
    // and more than 24 pairs would leave some untried.
    std::vector<std::pair<int, int>> inputToOutput;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

// Some of the cases pass arguments wider than a byte on purpose: 0x30A must act as 10, -56 as a
// ceiling of 200, and -247 as colour 9.
class PixelRule : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelRule, MapsEachValue) {
    const auto& pairs = GetParam().inputToOutput;
    TestBitmap bmp(8, 4, 0x5A);
    for (int i = 0; i < 24; ++i) {
        // Three pairs come round eight times. The inputs take turns within a group, so a carry or
        // borrow that leaked into a neighbouring byte would spoil its output.
        bmp.At(i % 8, i / 8) = static_cast<std::uint8_t>(pairs[i % pairs.size()].first);
    }
    // Three rows of eight bytes, which leaves row 3 with its 0x5A.
    GetParam().op(bmp.Rows(), 3);
    for (int i = 0; i < 24; ++i) {
        const auto [in, out] = pairs[i % pairs.size()];
        EXPECT_EQ(bmp.At(i % 8, i / 8), out) << "input " << in << " at byte " << i;
    }
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bmp.At(x, 3), 0x5A) << "top row, x " << x;
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, PixelRule, testing::Values(
    PixelCase{"FadeUp1", FadeUp1, {{0, 1}, {254, 255}, {255, 255}}},
    PixelCase{"FadeDown1", FadeDown1, {{0, 0}, {1, 0}, {255, 254}}},
    PixelCase{"FadeUpBy10", [](RowTable r, int n) { FadeUpBy(r, n, 0x30A); },
              {{3, 13}, {245, 255}, {250, 255}}},
    PixelCase{"FadeDownBy10", [](RowTable r, int n) { FadeDownBy(r, n, 0x30A); },
              {{5, 0}, {10, 0}, {200, 190}}},
    PixelCase{"DoublePixels", DoublePixels, {{0, 0}, {1, 2}, {127, 254}, {128, 255}, {255, 255}}},
    PixelCase{"HalvePixels", HalvePixels, {{1, 0}, {128, 64}, {255, 127}, {254, 127}}},
    PixelCase{"FadeUpToCeiling100", [](RowTable r, int n) { FadeUpToCeiling(r, n, 10, 100); },
              {{0, 10}, {95, 100}, {150, 100}, {255, 100}}},
    PixelCase{"FadeUpToCeiling200", [](RowTable r, int n) { FadeUpToCeiling(r, n, 10, -56); },
              {{150, 160}, {195, 200}, {200, 200}, {201, 201}, {255, 255}, {127, 137}}},
    PixelCase{"FadeDownExceptAbove200",
              [](RowTable r, int n) { FadeDownExceptAbove(r, n, 5, 200); },
              {{200, 195}, {201, 201}, {255, 255}, {3, 0}, {127, 122}}},
    PixelCase{"FadeDownExceptAbove100",
              [](RowTable r, int n) { FadeDownExceptAbove(r, n, 5, 100); },
              {{220, 215}, {101, 96}, {255, 250}}},
    PixelCase{"FadeRamps8", FadeRamps8,
              {{9, 8}, {8, 0}, {7, 6}, {1, 0}, {255, 254}, {200, 0}, {0, 0}}},
    PixelCase{"FadeRamps16", FadeRamps16, {{8, 7}, {16, 0}, {17, 16}, {0, 0}}},
    PixelCase{"FadeRamps32", FadeRamps32, {{16, 15}, {128, 0}, {33, 32}, {32, 0}}},
    PixelCase{"PaintNonZero", [](RowTable r, int n) { PaintNonZero(r, n, -247); },
              {{0, 0}, {1, 9}, {128, 9}, {255, 9}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(FadeRamps32Block, ChangesItsEightPixelsOnly) {
    // The background of 16 would itself fade to 15, so a pixel touched outside the block cannot go
    // unnoticed.
    TestBitmap bmp(24, 2, 16);
    // Multiples of 32 fall to 0 and the others lose one. 16 stands here because it is a multiple
    // of 16 but not of 32, so it must give 15 and not 0.
    const std::uint8_t in[8] = {16, 128, 33, 32, 0, 31, 255, 1};
    const std::uint8_t out[8] = {15, 0, 32, 0, 0, 30, 254, 0};
    // Starts at x 5, so the block does not lie on a multiple of eight.
    for (int i = 0; i < 8; ++i) bmp.At(5 + i, 0) = in[i];
    FadeRamps32Block(&bmp.At(5, 0));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bmp.At(5 + i, 0), out[i]) << "input " << int{in[i]};
    // None of the eight results is 16, so a count of 8 means that the whole block changed and
    // nothing else did.
    EXPECT_EQ(bmp.CountNot(16), 8);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// ---------------------------------------------------------------------------
// Between two bitmaps. The source shows a few coloured pixels; the
// destination starts all 9.

TestBitmap SpeckledSource() {
    // The pixels not set here are 0, which the pictures show as dots.
    TestBitmap source(8, 2);
    source.At(2, 1) = 3;
    source.At(5, 1) = 4;
    source.At(0, 0) = 1;
    source.At(7, 0) = 2;
    return source;
}

// The top row comes first, so the pixels set at y 1 make up the first string.
const std::string SpeckledPicture = Art({"..3..4..", "1......2"});

TEST(CopyRowsKeyed, KeyZeroCopiesLitPixelsOnly) {
    const TestBitmap source = SpeckledSource();
    TestBitmap destination(8, 2, 9);
    // Only the key's low byte counts, so 0x100 is key 0: the source's black pixels are skipped and
    // the 9s stay there.
    CopyRowsKeyed(destination.Rows(), source.Rows(), 2, 0x100);
    EXPECT_EQ(destination.Picture(0, 1, 8, 2), Art({"99399499", "19999992"}));
    EXPECT_EQ(source.Picture(0, 1, 8, 2), SpeckledPicture);
}

// The key is compared with the source pixel. Key 3 matches only the pixel at (2, 1), where the 9
// survives; black is an ordinary value here and overwrites the rest.
TEST(CopyRowsKeyed, AnotherKeyCopiesBlackAndKeepsTheKeyedPlaces) {
    const TestBitmap source = SpeckledSource();
    TestBitmap destination(8, 2, 9);
    CopyRowsKeyed(destination.Rows(), source.Rows(), 2, 3);
    EXPECT_EQ(destination.Picture(0, 1, 8, 2), Art({"..9..4..", "1......2"}));
}

TEST(StencilNonZero, PaintsTheColourWhereTheSourceIsLit) {
    const TestBitmap source = SpeckledSource();
    TestBitmap destination(8, 2, 9);
    // The source comes first here, unlike in the copies above. Its values 1 to 4 decide only where
    // to paint, and the colour painted is 5 throughout.
    StencilNonZero(source.Rows(), destination.Rows(), 2, 5);
    EXPECT_EQ(destination.Picture(0, 1, 8, 2), Art({"99599599", "59999995"}));
    EXPECT_EQ(source.Picture(0, 1, 8, 2), SpeckledPicture);
}

// Both bitmaps change, so both are checked: the destination against the old picture, the source
// for having no pixel left that is not 0.
TEST(MoveRows, LeavesTheSourceBlackAndTheDestinationAsTheSourceWas) {
    TestBitmap source = SpeckledSource();
    TestBitmap destination(8, 2, 9);
    MoveRows(source.Rows(), destination.Rows(), 2);
    EXPECT_EQ(destination.Picture(0, 1, 8, 2), SpeckledPicture);
    EXPECT_EQ(source.CountNot(0), 0);
}

// With one table as both source and destination, the copy changes nothing and the clearing that
// follows still blackens the block. Clearing must therefore come after copying.
TEST(MoveRows, OntoItselfLeavesBlack) {
    TestBitmap bmp = SpeckledSource();
    MoveRows(bmp.Rows(), bmp.Rows(), 2);
    EXPECT_EQ(bmp.CountNot(0), 0);
}

// A narrow and a wide bitmap side by side show whose pitch counts and which
// argument is read: the first row table's pitch, times the rows, from the
// start of each block.
TEST(TwoBitmaps, CopyRowsCountsTheDestinationPitch) {
    TestBitmap wide(16, 2, 7);
    for (int x = 0; x < 16; ++x) wide.At(x, 0) = static_cast<std::uint8_t>(x + 1);
    TestBitmap narrow(8, 4);
    // Two rows at the narrow pitch of 8 are 16 bytes, just row 0 of the wide bitmap. Counting by
    // the wide pitch would copy 32 bytes and bring its 7s into the upper two rows.
    CopyRows(narrow.Rows(), wide.Rows(), 2);
    EXPECT_EQ(narrow.Picture(0, 3, 8, 4), Art({"........", "........", "9ABCDEF#", "12345678"}));
    EXPECT_EQ(wide.Picture(0, 1, 16, 2), Art({"7777777777777777", "123456789ABCDEF#"}));
}

TEST(TwoBitmaps, CopyRowsKeyedCountsTheDestinationPitch) {
    TestBitmap wide(16, 2, 7);
    for (int x = 0; x < 16; ++x) wide.At(x, 0) = static_cast<std::uint8_t>(x + 1);
    TestBitmap narrow(8, 4);
    // The same 16 bytes as for CopyRows; the 5 at byte 4 matches the key, so the destination keeps
    // its black there.
    CopyRowsKeyed(narrow.Rows(), wide.Rows(), 2, 5);
    EXPECT_EQ(narrow.Picture(0, 3, 8, 4), Art({"........", "........", "9ABCDEF#", "1234.678"}));
}

// The black pixels at (0, 0) and (6, 1) are bytes 0 and 14 of the narrow block, and so the gaps at
// x 0 and x 14 of the wide row. Row 1 stays black because only 16 bytes count.
TEST(TwoBitmaps, StencilNonZeroCountsTheSourcePitch) {
    TestBitmap narrow(8, 4, 7);
    narrow.At(0, 0) = 0;
    narrow.At(6, 1) = 0;
    TestBitmap wide(16, 2);
    StencilNonZero(narrow.Rows(), wide.Rows(), 2, 0xF);
    EXPECT_EQ(wide.Picture(0, 1, 16, 2), Art({"................", ".FFFFFFFFFFFFF.F"}));
    // Just the two pixels set to 0 above differ from 7, so the source was not written.
    EXPECT_EQ(narrow.CountNot(7), 2);
}

// The 1 at (3, 1) is byte 11 and lands at x 11 of the wide row 0. Clearing covers the same 16
// bytes, so narrow rows 2 and 3 keep their 7s.
TEST(TwoBitmaps, MoveRowsCountsTheSourcePitch) {
    TestBitmap narrow(8, 4, 7);
    narrow.At(3, 1) = 1;
    TestBitmap wide(16, 2);
    MoveRows(narrow.Rows(), wide.Rows(), 2);
    EXPECT_EQ(wide.Picture(0, 1, 16, 2), Art({"................", "7777777777717777"}));
    EXPECT_EQ(narrow.Picture(0, 3, 8, 4), Art({"77777777", "77777777", "........", "........"}));
}

// ---------------------------------------------------------------------------
// Enlargement

TEST(Zoom2x, DoublesARowWithHalfwayPixelsAndAveragesTheRowAbove) {
    // Row 1 holds 1s, which must not show up anywhere: with a row count of 1, the odd row blends
    // with the destination's row 2 and not with the next source row.
    TestBitmap source(8, 2, 1);
    for (int x = 0; x < 8; ++x) source.At(x, 0) = static_cast<std::uint8_t>(10 * (x + 1));
    TestBitmap destination(16, 4, 3);
    for (int x = 0; x < 16; ++x) destination.At(x, 2) = 200;
    Zoom2x(source.Rows(), destination.Rows(), 1);

    // The pixel between 10 and 20 is 15. The last one is 40, half of 80, because beyond the right
    // edge there is taken to be black.
    const std::vector<int> doubled = {10, 15, 20, 25, 30, 35, 40, 45,
                                      50, 55, 60, 65, 70, 75, 80, 40};
    // The odd row averages the doubled row with row 2, which it does not write.
    const std::vector<int> between = {105, 107, 110, 112, 115, 117, 120, 122,
                                      125, 127, 130, 132, 135, 137, 140, 120};
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(destination.At(x, 0), doubled[x]) << "x " << x;
        EXPECT_EQ(destination.At(x, 1), between[x]) << "x " << x;
        EXPECT_EQ(destination.At(x, 2), 200) << "x " << x;
        // Row 3 lies beyond both the rows written and the row read, and keeps its fill.
        EXPECT_EQ(destination.At(x, 3), 3) << "x " << x;
    }
    EXPECT_TRUE(destination.GuardsIntact());
}

// ---------------------------------------------------------------------------
// Vertical strips: low row 1, high row 3, x = 8 in a 24 x 5 picture.

struct StripCase {
    const char* name;
    void (*brighten)(RowTable, int, int, int, int);
    // Fills the whole bitmap, so that whatever differs from it afterwards was written by the
    // routine.
    std::uint8_t before;
    // Only the low byte is added: 0x21E acts as 30 and turns 100 into 130.
    int value;
    std::uint8_t after;
};

void PrintTo(const StripCase& c, std::ostream* os) {
    *os << c.name;
}

class Strip : public testing::TestWithParam<StripCase> {};

// The low and high rows both belong to the strip, so rows 1 to 3 change and rows 0 and 4 do not.
TEST_P(Strip, BrightensEightPixelsOnEachRowFromLowToHigh) {
    const auto& c = GetParam();
    TestBitmap bmp(24, 5, c.before);
    c.brighten(bmp.Rows(), 8, 1, 3, c.value);
    // With the background value passed along, untouched pixels show as dots, and the strip shows
    // as '#' whatever its exact value.
    EXPECT_EQ(
        bmp.Picture(0, 4, 24, 5, c.before),
        Art({"........................", "........########........", "........########........",
             "........########........", "........................"}));
    // The picture shows where pixels changed but not to what, so one pixel from the middle row is
    // checked for its value.
    EXPECT_EQ(bmp.At(8, 2), c.after);
    // Three rows of eight pixels.
    EXPECT_EQ(bmp.CountNot(c.before), 24);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// The doubled cases add 30 twice: 100 becomes 160, and 200 would reach 260 and stops at 255.
INSTANTIATE_TEST_SUITE_P(Raster, Strip,
                         testing::Values(StripCase{"Saturates", BrightenStrip8, 240, 30, 255},
                                         StripCase{"LowByteOnly", BrightenStrip8, 100, 0x21E, 130},
                                         StripCase{"Double", BrightenStrip8Double, 100, 30, 160},
                                         StripCase{"DoubleSaturates", BrightenStrip8Double, 200, 30,
                                                   255}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
