// Fixed ring markers.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint8_t Untouched = 0x30;

// Each marker with outline colour 7 (0x107: only the low byte counts), or
// outline 15 around fill 12. The picture is the marker's box, top row first;
// (left, top) is the box's upper left corner relative to (x, y).
struct MarkerCase {
    const char* name;
    void (*draw)(RowTable, int x, int y);
    int left;
    int top;
    std::string picture;
};

int Width(const std::string& picture) { return static_cast<int>(picture.find('\n')); }
int Height(const std::string& picture) { return static_cast<int>(picture.size()) / (Width(picture) + 1); }
int Inked(const std::string& picture) {
    int n = 0;
    for (const char c : picture) n += c != '.' && c != '\n';
    return n;
}

class Marker : public testing::TestWithParam<MarkerCase> {};

// Placed off-centre on a larger picture: the box holds the picture and
// nothing outside it changes.
TEST_P(Marker, DrawsItsBoxAndNothingElse) {
    const MarkerCase& m = GetParam();
    TestBitmap bmp(24, 20, Untouched);
    const int x = 9, y = 7;
    m.draw(bmp.Rows(), x, y);
    EXPECT_EQ(bmp.Picture(x + m.left, y + m.top, Width(m.picture), Height(m.picture), Untouched),
              m.picture);
    EXPECT_EQ(bmp.CountNot(Untouched), Inked(m.picture));
}

// On a picture exactly the size of its box, so that a write outside the box
// lands in a guard or shows in the picture.
TEST_P(Marker, FitsAPictureOfItsBoxSize) {
    const MarkerCase& m = GetParam();
    const int w = Width(m.picture), h = Height(m.picture);
    TestBitmap bmp(w, h, Untouched);
    m.draw(bmp.Rows(), -m.left, h - 1 - m.top);
    EXPECT_EQ(bmp.Picture(0, h - 1, w, h, Untouched), m.picture);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, Marker, testing::Values(
    MarkerCase{"DrawRing1", [](RowTable r, int x, int y) { DrawRing1(r, x, y, 0x107); }, -2, 0, Art({
        ".7.",
        "7.7",
        ".7."})},
    MarkerCase{"DrawFilledRing1", [](RowTable r, int x, int y) { DrawFilledRing1(r, x, y, 15, 12); }, -2, 0, Art({
        ".F.",
        "FCF",
        ".F."})},
    MarkerCase{"DrawRing4x4", [](RowTable r, int x, int y) { DrawRing4x4(r, x, y, 0x107); }, -1, 2, Art({
        ".77.",
        "7..7",
        "7..7",
        ".77."})},
    MarkerCase{"DrawFilledRing4x4", [](RowTable r, int x, int y) { DrawFilledRing4x4(r, x, y, 15, 12); }, -1, 2, Art({
        ".FF.",
        "FCCF",
        "FCCF",
        ".FF."})},
    MarkerCase{"DrawRing2", [](RowTable r, int x, int y) { DrawRing2(r, x, y, 0x107); }, -2, 2, Art({
        ".777.",
        "7...7",
        "7...7",
        "7...7",
        ".777."})},
    MarkerCase{"DrawFilledRing2", [](RowTable r, int x, int y) { DrawFilledRing2(r, x, y, 15, 12); }, -2, 2, Art({
        ".FFF.",
        "FCCCF",
        "FCCCF",
        "FCCCF",
        ".FFF."})},
    MarkerCase{"DrawRing3", [](RowTable r, int x, int y) { DrawRing3(r, x, y, 0x107); }, -3, 3, Art({
        "..777..",
        ".7...7.",
        "7.....7",
        "7.....7",
        "7.....7",
        ".7...7.",
        "..777.."})},
    MarkerCase{"DrawFilledRing3", [](RowTable r, int x, int y) { DrawFilledRing3(r, x, y, 15, 12); }, -3, 3, Art({
        "..FFF..",
        ".FCCCF.",
        "FCCCCCF",
        "FCCCCCF",
        "FCCCCCF",
        ".FCCCF.",
        "..FFF.."})},
    MarkerCase{"DrawRing4", [](RowTable r, int x, int y) { DrawRing4(r, x, y, 0x107); }, -4, 4, Art({
        "..77777..",
        ".7.....7.",
        "7.......7",
        "7.......7",
        "7.......7",
        "7.......7",
        "7.......7",
        ".7.....7.",
        "..77777.."})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The 3 x 3 ring sits one pixel left of and below the point it is given.
TEST(DrawRing1, IsCentredOnePixelLeftAndBelowThePoint) {
    TestBitmap bmp(16, 16, Untouched);
    DrawRing1(bmp.Rows(), 10, 10, 9);
    for (const auto& [x, y] : {std::pair{9, 10}, {8, 9}, {10, 9}, {9, 8}}) {
        EXPECT_EQ(bmp.At(x, y), 9) << x << ", " << y;
    }
    EXPECT_EQ(bmp.At(10, 10), Untouched);
    EXPECT_EQ(bmp.At(9, 9), Untouched);
    EXPECT_EQ(bmp.CountNot(Untouched), 4);
}

int CountOf(const TestBitmap& bmp, std::uint8_t value) {
    return bmp.Width() * bmp.Height() - bmp.CountNot(value);
}

// The sampling marker as the scope trace draws it, on a picture of the
// trace's size.
TEST(DrawFilledRing2, MarksTheTraceSampleInWhiteAroundRed) {
    TestBitmap bmp(512, 320, Untouched);
    DrawFilledRing2(bmp.Rows(), 255, 160, 15, 12);
    EXPECT_EQ(CountOf(bmp, 15), 12);
    EXPECT_EQ(CountOf(bmp, 12), 9);
    EXPECT_EQ(bmp.CountNot(Untouched), 21);
    EXPECT_EQ(bmp.At(255, 160), 12);
    for (const auto& [x, y] : {std::pair{253, 158}, {257, 158}, {253, 162}, {257, 162}}) {
        EXPECT_EQ(bmp.At(x, y), Untouched) << x << ", " << y;
    }
}

}  // namespace
