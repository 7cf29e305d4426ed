// The eye's measurements from a map made here of three Gaussian levels, as
// a DC offset of 40 leaves them, each with its own spread: the levels found
// whatever their offset, the height at the stated contour, the Q factor, and
// the width over which the map holds the levels apart.
#include "measure/eye_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Columns = 257, Rows = 321, PerBit = 128, Centre = 128;
constexpr int OpenHalfWidth = 20;  // columns either side of the centre

double Gaussian(double v, double mean, double sigma) {
    return std::exp(-0.5 * (v - mean) * (v - mean) / (sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
}

// Around the centre the three levels; elsewhere the signal everywhere.
std::vector<double> OffsetEye() {
    std::vector<double> cells(std::size_t{Columns} * Rows, 0.0);
    for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r < Rows; ++r) {
            const double v = r - (Rows - 1) / 2;
            double& cell = cells[std::size_t(c) * Rows + r];
            if (std::abs(c - Centre) <= OpenHalfWidth) {
                cell = 1e6 * (0.25 * Gaussian(v, -60, 2) + 0.5 * Gaussian(v, 40, 3) + 0.25 * Gaussian(v, 140, 4));
            } else if (v > -80 && v < 158) {
                cell = 1e6 / 238;
            }
        }
    }
    return cells;
}

TEST(MeasureEye, FindsOffsetLevelsAndTakesHeightWidthAndQAtTheContour) {
    const EyeMeasures m = MeasureEye(OffsetEye(), Columns, Rows, PerBit, Centre);
    ASSERT_TRUE(m.Valid);
    const double means[] = {-60, 40, 140}, sigmas[] = {2, 3, 4}, shares[] = {0.25, 0.5, 0.25};
    for (int l = 0; l < 3; ++l) {
        EXPECT_NEAR(m.Levels[l].Mean, means[l], 0.05) << l;
        EXPECT_NEAR(m.Levels[l].Spread, sigmas[l], 0.02 * sigmas[l]) << l;
        EXPECT_NEAR(m.Levels[l].Share, shares[l], 0.001) << l;
    }
    // The upper eye is the smaller: (140 - 3 * 4) - (40 + 3 * 3) = 79,
    // against (40 - 9) - (-60 + 6) = 85 below.
    EXPECT_NEAR(m.Height, 79, 0.5);
    // Q: 100 / (3 + 4) above, 100 / (2 + 3) below.
    EXPECT_NEAR(m.QFactor, 100.0 / 7, 0.1);
    EXPECT_DOUBLE_EQ(m.Width, (2 * OpenHalfWidth + 1) / double(PerBit));
}

TEST(MeasureEye, NoMeasuresWithoutThreeLevelsOrOutsideTheMap) {
    std::vector<double> cells(std::size_t{Columns} * Rows, 0.0);
    for (int r = 150; r < 170; ++r) cells[std::size_t(Centre) * Rows + r] = 1;  // one level only
    EXPECT_FALSE(MeasureEye(cells, Columns, Rows, PerBit, Centre).Valid);
    EXPECT_FALSE(MeasureEye(OffsetEye(), Columns, Rows, PerBit, Columns).Valid);
    EXPECT_FALSE(MeasureEye(std::vector<double>(10), Columns, Rows, PerBit, Centre).Valid);
}

}  // namespace
