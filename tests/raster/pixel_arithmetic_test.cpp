// Single-pixel read, clamped arithmetic, negation, lookup, halving and
// doubling.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

namespace {

// Every operation in one shape: the argument is the amount, floor or ceiling
// where the routine takes one and ignored where it does not.
using PixelOp = void (*)(RowTable, int, int, int);

// IncPixel takes no amount, so this wrapper accepts the fourth argument and drops it, which lets
// the routine stand in the same tables as AddPixel or HalvePixel. Dec and Neg are wrapped the same
// way.
void Inc(RowTable r, int x, int y, int) {
    IncPixel(r, x, y);
}
void Dec(RowTable r, int x, int y, int) {
    DecPixel(r, x, y);
}
void Neg(RowTable r, int x, int y, int) {
    NegPixel(r, x, y);
}

// The amounts are ints, not bytes, so that a case can pass more than eight bits: 5 plus 0x10A has
// to give 15, because only the low byte, 10, is added.
struct PixelCase {
    const char* name;
    PixelOp op;
    int before;
    int argument;
    int after;
};
// GoogleTest finds this overload through the argument's type, so it must stay in the same
// namespace as PixelCase. A failing case then prints its name instead of the raw bytes of the
// struct.
void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelOperation : public testing::TestWithParam<PixelCase> {};

// The pixel at (1, 2) of a 4 x 4 picture changes; its neighbours, also
// holding the same value, do not.
TEST_P(PixelOperation, ChangesOnlyItsPixel) {
    const PixelCase& c = GetParam();
    // The whole picture starts at the case's value, so a neighbour touched by mistake would change
    // just as the target does and be counted below.
    TestBitmap bmp(4, 4, static_cast<std::uint8_t>(c.before));
    c.op(bmp.Rows(), 1, 2, c.argument);
    EXPECT_EQ(bmp.At(1, 2), c.after);
    // Putting the old value back removes the one permitted change. Every pixel must then equal the
    // starting value, so a count above zero means that a neighbour was written.
    bmp.At(1, 2) = static_cast<std::uint8_t>(c.before);
    EXPECT_EQ(bmp.CountNot(static_cast<std::uint8_t>(c.before)), 0);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, PixelOperation, testing::Values(
    PixelCase{"Inc0",   Inc, 0,   0, 1},
    PixelCase{"Inc127", Inc, 127, 0, 128},
    PixelCase{"Inc254", Inc, 254, 0, 255},
    PixelCase{"Inc255StaysAt255", Inc, 255, 0, 255},
    PixelCase{"Dec0StaysAt0", Dec, 0, 0, 0},
    PixelCase{"Dec1",   Dec, 1,   0, 0},
    PixelCase{"Dec128", Dec, 128, 0, 127},
    PixelCase{"Dec255", Dec, 255, 0, 254},
    PixelCase{"Add250Plus10Clamps",  AddPixel, 250, 10,  255},
    PixelCase{"Add127Plus128",       AddPixel, 127, 128, 255},
    PixelCase{"Add128Plus128Clamps", AddPixel, 128, 128, 255},
    PixelCase{"Add127Plus127",       AddPixel, 127, 127, 254},
    PixelCase{"Add254Plus1",         AddPixel, 254, 1,   255},
    PixelCase{"Add255Plus1Clamps",   AddPixel, 255, 1,   255},
    PixelCase{"AddUsesLowByteOnly",  AddPixel, 5,   0x10A, 15},
    PixelCase{"AddHighByteAloneAddsNothing", AddPixel, 200, 0x100, 200},
    PixelCase{"Sub10Minus20Clamps",  SubPixel, 10,  20,  0},
    PixelCase{"Sub250Minus10",       SubPixel, 250, 10,  240},
    PixelCase{"Sub0Minus1Clamps",    SubPixel, 0,   1,   0},
    PixelCase{"Sub128Minus127",      SubPixel, 128, 127, 1},
    PixelCase{"Sub127Minus128Clamps", SubPixel, 127, 128, 0},
    PixelCase{"Sub255Minus255",      SubPixel, 255, 255, 0},
    PixelCase{"SubUsesLowByteOnly",  SubPixel, 254, 0x101, 253},
    PixelCase{"Xor",            XorPixel, 0x5A, 0xFF,  0xA5},
    PixelCase{"XorLowByteOnly", XorPixel, 0x80, 0x180, 0x00},
    PixelCase{"Neg1",   Neg, 1,   0, 255},
    PixelCase{"Neg255", Neg, 255, 0, 1},
    PixelCase{"Neg128StaysAt128", Neg, 128, 0, 128},
    PixelCase{"Neg0StaysAt0", Neg, 0, 0, 0},
    PixelCase{"Neg127", Neg, 127, 0, 129},
    PixelCase{"Halve200Floor50", HalvePixel, 200, 50, 100},
    PixelCase{"Halve60Floor50RaisedToFloor", HalvePixel, 60, 50, 50},
    PixelCase{"Halve20BelowFloor50Raised", HalvePixel, 20, 50, 50},
    PixelCase{"Halve255RoundsDown", HalvePixel, 255, 0, 127},
    PixelCase{"Halve1RoundsDownTo0", HalvePixel, 1, 0, 0},
    PixelCase{"HalveFloorLowByteOnly", HalvePixel, 254, 0x180, 128},
    PixelCase{"Halve254Floor255", HalvePixel, 254, 255, 255},
    PixelCase{"Double127Ceiling255", DoublePixel, 127, 255, 254},
    PixelCase{"Double128Ceiling255Overflows", DoublePixel, 128, 255, 255},
    PixelCase{"Double20Ceiling100", DoublePixel, 20, 100, 40},
    PixelCase{"Double60Ceiling100Lowered", DoublePixel, 60, 100, 100},
    PixelCase{"Double50Ceiling100Exactly", DoublePixel, 50, 100, 100},
    PixelCase{"Double129Ceiling10OverflowIsNotSmall", DoublePixel, 129, 10, 10},
    PixelCase{"Double0Ceiling0", DoublePixel, 0, 0, 0},
    PixelCase{"DoubleCeilingLowByteOnly", DoublePixel, 1, 0x1FF, 2}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Every pixel value against every amount: pixel (v, p) of a 256 x 256
// picture starts at p and receives v.
struct GridCase {
    // The name becomes the suffix of the generated test name, so it must be unique within the
    // suite and hold no spaces or punctuation.
    const char* name;
    PixelOp op;
    // A reference model in plain int, wide enough to clamp after the sum: 250 + 10 is 260 before
    // std::min brings it to 255. The table fills it with lambdas, which convert to a function
    // pointer only while they capture nothing.
    int (*expected)(int p, int v);
};
void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelGrid : public testing::TestWithParam<GridCase> {};

// Filling, applying and comparing are three separate passes. Since nothing is compared until all
// 65,536 calls are done, a call that disturbs another pixel can still be caught, even if that
// pixel had already been processed.
TEST_P(PixelGrid, MatchesPlainArithmeticForEveryValue) {
    TestBitmap bmp(256, 256);
    for (int p = 0; p < 256; ++p) {
        // The row number is the starting value, so row 200 holds 200 in all its columns.
        for (int v = 0; v < 256; ++v) bmp.At(v, p) = static_cast<std::uint8_t>(p);
    }
    for (int p = 0; p < 256; ++p) {
        // Here v is both the column and the amount, which gives each pair of values a pixel of its
        // own. The wrapped operations ignore the amount, so for them a row repeats the same step
        // 256 times.
        for (int v = 0; v < 256; ++v) GetParam().op(bmp.Rows(), v, p, v);
    }
    for (int p = 0; p < 256; ++p) {
        for (int v = 0; v < 256; ++v) {
            // ASSERT ends the test at the first mismatch, since a broken routine could otherwise
            // report thousands of them. The message names the pair, because a grid case covers
            // them all under one name.
            ASSERT_EQ(bmp.At(v, p), GetParam().expected(p, v)) << "p=" << p << " v=" << v;
        }
    }
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, PixelGrid, testing::Values(
    GridCase{"Add", AddPixel, [](int p, int v) { return std::min(p + v, 255); }},
    GridCase{"Sub", SubPixel, [](int p, int v) { return std::max(p - v, 0); }},
    GridCase{"Xor", XorPixel, [](int p, int v) { return p ^ v; }},
    GridCase{"Halve", HalvePixel, [](int p, int floor) { return std::max(p / 2, floor); }},
    GridCase{"Double", DoublePixel, [](int p, int ceiling) { return std::min(2 * p, ceiling); }},
    GridCase{"Inc", Inc, [](int p, int) { return std::min(p + 1, 255); }},
    GridCase{"Dec", Dec, [](int p, int) { return std::max(p - 1, 0); }},
    GridCase{"Neg", Neg, [](int p, int) { return (256 - p) % 256; }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(GetPixel, ReturnsTheByteUnsignedAndChangesNothing) {
    TestBitmap bmp(256, 2);
    // Column x holds the value x, so the next loop reads every possible byte once.
    for (int x = 0; x < 256; ++x) bmp.At(x, 1) = static_cast<std::uint8_t>(x);
    for (int x = 0; x < 256; ++x) EXPECT_EQ(GetPixel(bmp.Rows(), x, 1), std::uint32_t(x));
    EXPECT_EQ(GetPixel(bmp.Rows(), 255, 1), 255u);  // not sign-extended
    // A second pass through At shows that the reads left the row as it was.
    for (int x = 0; x < 256; ++x) EXPECT_EQ(bmp.At(x, 1), x);
}

TEST(MapPixel, LooksThePixelUpInTheCallersTable) {
    std::array<std::uint8_t, 256> table{};
    // Multiplying by the odd number 7 makes all 256 entries distinct, so a lookup at a wrong index
    // cannot give the right value by chance. No entry equals its own index either (0 gives 3, 100
    // gives 191), so a pixel left unmapped fails too.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    // Rows 0 and 2 keep the fill value 9 and border the mapped row 1 on both sides.
    TestBitmap bmp(256, 3, 9);
    for (int x = 0; x < 256; ++x) bmp.At(x, 1) = static_cast<std::uint8_t>(x);
    // Each pixel is mapped exactly once. A second pass would look up the result of the first.
    for (int x = 0; x < 256; ++x) MapPixel(bmp.Rows(), x, 1, table.data());
    for (int x = 0; x < 256; ++x) EXPECT_EQ(bmp.At(x, 1), table[x]) << x;
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(bmp.At(x, 0), 9);
        EXPECT_EQ(bmp.At(x, 2), 9);
    }
    EXPECT_TRUE(bmp.GuardsIntact());
}

}  // namespace
