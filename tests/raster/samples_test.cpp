// Clamped steps on one pixel per sample: sample i at column x + i, on the row
// given by its value.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

using SampleOp = void (*)(RowTable, const std::uint16_t*, int, int, int);

// IncSamples and DecSamples take no amount, so these wrappers drop the last argument to fit
// SampleOp. AddSamples and SubSamples fit as they are.
void Inc(RowTable r, const std::uint16_t* s, int x, int n, int) {
    IncSamples(r, s, x, n);
}
void Dec(RowTable r, const std::uint16_t* s, int x, int n, int) {
    DecSamples(r, s, x, n);
}

// The values are ints, so a case can pass more than a byte: 0 plus 0x105 must give 5.
struct SampleCase {
    const char* name;
    SampleOp op;
    int before;
    int v;
    int after;
};
// GoogleTest calls this to show a failing case by its name.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.name;
}

class Samples : public testing::TestWithParam<SampleCase> {};

// Rows well above 255 show that the whole 16-bit value is the row; the two
// equal samples land in different columns, so each pixel is changed once.
TEST_P(Samples, ChangeOnePixelPerSampleWithClamping) {
    const SampleCase& c = GetParam();
    const auto before = static_cast<std::uint8_t>(c.before);
    // Row 300 is the highest sample, so 301 rows are the least that hold it. The five samples fill
    // columns 2 to 6, leaving two untouched columns on each side.
    TestBitmap bmp(9, 301, before);
    // Cut down to a byte, 300 would become 44 and the step would land in the wrong row.
    const std::array<std::uint16_t, 5> samples{3, 0, 300, 300, 7};
    c.op(bmp.Rows(), samples.data(), 2, 5, c.v);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bmp.At(2 + i, samples[i]), c.after) << "sample " << i;
        // Each checked pixel gets its old value back, so the count after the loop finds only
        // pixels that should not have changed.
        bmp.At(2 + i, samples[i]) = before;
    }
    EXPECT_EQ(bmp.CountNot(before), 0);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, Samples, testing::Values(
    SampleCase{"Inc127",            Inc, 127, 0, 128},
    SampleCase{"Inc254",            Inc, 254, 0, 255},
    SampleCase{"Inc255StaysAt255",  Inc, 255, 0, 255},
    SampleCase{"Dec1",              Dec, 1,   0, 0},
    SampleCase{"Dec0StaysAt0",      Dec, 0,   0, 0},
    SampleCase{"Dec128",            Dec, 128, 0, 127},
    SampleCase{"Add250Plus10Clamps",   AddSamples, 250, 10,  255},
    SampleCase{"Add127Plus128",        AddSamples, 127, 128, 255},
    SampleCase{"Add1Plus254",          AddSamples, 1,   254, 255},
    SampleCase{"AddUsesLowByteOnly",   AddSamples, 0,   0x105, 5},
    SampleCase{"Sub10Minus20Clamps",   SubSamples, 10,  20,  0},
    SampleCase{"Sub250Minus10",        SubSamples, 250, 10,  240},
    SampleCase{"Sub128Minus127",       SubSamples, 128, 127, 1},
    SampleCase{"SubUsesLowByteOnly",   SubSamples, 255, 0x1FF, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Samples, ReadAsASeriesLikePlotSeries) {
    TestBitmap stepped(8, 6), plotted(8, 6);
    // The same numbers are stored twice because AddSamples reads 16-bit values and PlotSeries
    // 32-bit ones.
    const std::array<std::uint16_t, 5> samples{1, 4, 4, 0, 5};
    const std::array<std::int32_t, 5> series{1, 4, 4, 0, 5};
    // On a zeroed picture adding 9 gives 9, which makes the result comparable with plotting in
    // colour 9.
    AddSamples(stepped.Rows(), samples.data(), 3, 5, 9);
    PlotSeries(plotted.Rows(), series.data(), 3, 5, 9);
    // The drawn picture is checked first, so two routines that are wrong in the same way cannot
    // pass by agreeing with each other.
    EXPECT_EQ(stepped.Picture(0, 5, 8, 6),
              Art({".......9", "....99..", "........", "........", "...9....", "......9."}));
    EXPECT_EQ(stepped.Picture(0, 5, 8, 6), plotted.Picture(0, 5, 8, 6));
}

}  // namespace
