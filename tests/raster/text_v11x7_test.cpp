// The quarter-turned 11 x 7 face and its character and group routines.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int Ink = 7;

TEST(DrawCharV11x7, OneLiesTurnedWithItsFootTowardLargerColumns) {
    TestBitmap bmp(13, 11);
    DrawCharV11x7(bmp.Rows(), 1, 2, '1', 0x200 + Ink);
    EXPECT_EQ(bmp.Picture(0, 10, 13, 11), Art({
        ".............",
        ".............",
        ".............",  // y + 6
        ".........7...",
        ".........7...",
        ".777777777...",
        "..7......7...",
        "..7......7...",
        ".............",  // y
        ".............",
        ".............",
    }));
    EXPECT_TRUE(bmp.GuardsIntact());
}

// Looking at the turned glyph with the head tilted left shows the upright
// 8 x 12 glyph: turned column x + r is upright row r + 1, turned row y + k
// is upright column k + 1. The turned face keeps the upright rows 1-11 and
// columns 1-7, which hold every character but the underscore's first pixel
// and the vertical bar's last.
TEST(DrawCharV11x7, IsTheUprightFaceTurnedCounterClockwise) {
    for (int code = 0; code < 256; ++code) {
        TestBitmap turned(15, 11), upright(9, 12);
        DrawCharV11x7(turned.Rows(), 2, 2, code, Ink);
        DrawChar8x12(upright.Rows(), 0, 11, code, Ink, 0, false);
        int lost = 0;
        for (int r = 0; r < 12; ++r) {
            for (int c = 0; c < 8; ++c) {
                const bool ink = upright.At(1 + c, 11 - r) != 0;
                if (r == 11 || c == 0) {
                    lost += ink;
                    continue;
                }
                ASSERT_EQ(turned.At(2 + r, 2 + c - 1) != 0, ink)
                    << "code " << code << " upright row " << r + 1 << ", column " << c;
            }
        }
        EXPECT_EQ(lost, code == '_' || code == '|' ? 1 : 0) << "code " << code;
        int turnedInk = 0;
        for (int y = 2; y <= 8; ++y) {
            for (int x = 2; x <= 12; ++x) turnedInk += turned.At(x, y) != 0;
        }
        EXPECT_EQ(turned.CountNot(0), turnedInk) << "ink outside rows y..y+6, code " << code;
    }
}

TEST(DrawCharV11x7, IsTransparent) {
    TestBitmap bmp(11, 7, 0x66);
    DrawCharV11x7(bmp.Rows(), 0, 0, 'O', Ink);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 11; ++x) EXPECT_TRUE(bmp.At(x, y) == Ink || bmp.At(x, y) == 0x66);
    }
    EXPECT_EQ(bmp.CountNot(0x66), 20);
    EXPECT_TRUE(bmp.GuardsIntact());
}

struct GroupCase {
    const char* name;
    int group;
    int glyph;
    int code;
};

class GroupGlyphsV11x7 : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupGlyphsV11x7, DrawTheSameGlyphAsTheCharacter) {
    TestBitmap byGroup(13, 9, 3), byCode(13, 9, 3);
    DrawGroupGlyphV11x7(byGroup.Rows(), 1, 1, GetParam().glyph, GetParam().group, Ink);
    DrawCharV11x7(byCode.Rows(), 1, 1, GetParam().code, Ink);
    EXPECT_EQ(byGroup.Picture(0, 8, 13, 9, 3), byCode.Picture(0, 8, 13, 9, 3));
    EXPECT_GT(byGroup.CountNot(3), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(FontV11x7, GroupGlyphsV11x7, testing::Values(
    GroupCase{"DigitOne", 0, 1, '1'},
    GroupCase{"DigitNine", 0, 9, '9'},
    GroupCase{"Exclamation", 1, 1, '!'},
    GroupCase{"Tilde", 1, 32, '~'},
    GroupCase{"CapitalA", 2, 0, 'A'},
    GroupCase{"CapitalZ", 2, 25, 'Z'},
    GroupCase{"SmallA", 3, 0, 'a'},
    GroupCase{"SmallZ", 3, 25, 'z'},
    GroupCase{"PastTheCapitalsIntoSmallLetters", 2, 26, 'a'}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
