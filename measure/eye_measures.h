// What an eye measures, as a sampling scope's eye measurements do: at the
// sampling instant, the mean and spread of each of the three levels, the
// height of the eyes between them at a stated contour, the Q factor, and the
// width of the eyes over time at the same contour. Computed from the density
// map alone, so that it reads whatever the map holds (decayed or not).
#pragma once

#include <array>
#include <span>

// The contour at which the eye's height and width are taken: a level's mean
// less or plus this many of its spreads, beyond which a Gaussian level lies
// 1.35e-3 of the time.
inline constexpr double EyeContourSpreads = 3;

struct EyeLevel {
    double Mean = 0;
    double Spread = 0;  // the standard deviation
    double Share = 0;   // of the samples at the instant
};

struct EyeMeasures {
    bool Valid = false;  // three levels found at the sampling instant
    std::array<EyeLevel, 3> Levels{};  // lowest first
    // The smaller of the two eyes (between the low and the middle level, and
    // between the middle and the high one), each from the upper level's mean
    // less EyeContourSpreads spreads to the lower level's mean plus as many;
    // negative when the eye is closed at that contour.
    double Height = 0;
    // Over the sampling instant's neighbourhood, the time (in bits) during
    // which both eyes stay open at the contour.
    double Width = 0;
    // The smaller eye's (upper mean - lower mean) / (upper spread + lower spread).
    double QFactor = 0;
};

// The map's cells, column by column, `rows` to a column, row r holding the
// value r - (rows - 1) / 2, `columnsPerBit` columns to a bit; the samples of
// column `samplingColumn` are those the detector decides.
EyeMeasures MeasureEye(std::span<const double> cells, int columns, int rows, int columnsPerBit, int samplingColumn);
