// Opaque blocks and discs, and the replicated colour table they fill from.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

TEST(ColourRepeat8, EveryEntryHoldsItsIndexEightTimes) {
    for (int c = 0; c < 256; ++c) {
        for (int i = 0; i < 8; ++i) ASSERT_EQ(ColourRepeat8[c][i], c) << "entry " << c;
    }
}

// Each stamp flush with the top right corner of a 9 x 9 picture of colour 5,
// so a pixel written past the stamp's right or top edge would wrap into the
// next row or land in the guard bytes.
struct StampCase {
    const char* name;
    void (*stamp)(RowTable, int, int, int);
    int size;
    std::string picture;
};
void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.name;
}

class OpaqueStamp : public testing::TestWithParam<StampCase> {};

TEST_P(OpaqueStamp, OverwritesExactlyItsPixels) {
    TestBitmap bmp(9, 9, 5);
    const int corner = 9 - GetParam().size;
    GetParam().stamp(bmp.Rows(), corner, corner, 0x30C);  // only the low byte counts
    EXPECT_EQ(bmp.Picture(0, 8, 9, 9, 5), GetParam().picture);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, OpaqueStamp, testing::Values(
    StampCase{"PutBlock4x4", PutBlock4x4, 4, Art({
        ".....CCCC",
        ".....CCCC",
        ".....CCCC",
        ".....CCCC",
        ".........", ".........", ".........", ".........", "........."})},
    StampCase{"PutDisc4x4", PutDisc4x4, 4, Art({
        "......CC.",
        ".....CCCC",
        ".....CCCC",
        "......CC.",
        ".........", ".........", ".........", ".........", "........."})},
    StampCase{"PutDisc5x5", PutDisc5x5, 5, Art({
        ".....CCC.",
        "....CCCCC",
        "....CCCCC",
        "....CCCCC",
        ".....CCC.",
        ".........", ".........", ".........", "........."})},
    StampCase{"PutBlock6x6", PutBlock6x6, 6, Art({
        "...CCCCCC",
        "...CCCCCC",
        "...CCCCCC",
        "...CCCCCC",
        "...CCCCCC",
        "...CCCCCC",
        ".........", ".........", "........."})},
    StampCase{"PutDisc6x6", PutDisc6x6, 6, Art({
        ".....CC..",
        "....CCCC.",
        "...CCCCCC",
        "...CCCCCC",
        "....CCCC.",
        ".....CC..",
        ".........", ".........", "........."})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Opaque means the colour replaces what was there, whatever the colour: 0 and
// 255 included, at an odd column so that the wide stores are unaligned.
TEST(OpaqueStamp, EveryColourReplacesThePicture) {
    TestBitmap bmp(12, 8, 0x77);
    for (int c = 0; c < 256; ++c) {
        PutBlock6x6(bmp.Rows(), 3, 1, c);
        for (int y = 1; y <= 6; ++y) {
            for (int x = 3; x <= 8; ++x) ASSERT_EQ(bmp.At(x, y), c) << "colour " << c;
        }
    }
    EXPECT_EQ(bmp.CountNot(0x77), 36);
    EXPECT_TRUE(bmp.GuardsIntact());
}

}  // namespace
