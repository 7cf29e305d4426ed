// Point paths drawn through a 16-bit dash pattern, with diagonal steps worth
// the square root of 2 and, in the Step variant, gaps stretched by the step.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using test_paths::Refs;

constexpr int Size = 64;
constexpr std::uint8_t Ink = 13;

// An independent model of the dash phase: the pattern is a cycle of 16 bits
// read at an ever-growing position, and the accumulator an ever-growing total
// whose passes over a multiple of 65536 are the carries.
struct Dashes {
    std::vector<PointXY> drawn;
    std::uint16_t pattern;
    std::uint16_t accumulator;
};

Dashes Model(const std::vector<PointXY>& path, std::uint16_t pattern, std::uint16_t accumulator,
             std::optional<std::uint16_t> step = std::nullopt) {
    std::uint64_t position = 0;
    std::uint64_t total = accumulator;
    auto bit = [&](std::uint64_t k) { return (pattern >> (k % 16)) & 1u; };
    auto carries = [&](std::uint64_t amount) {
        const std::uint64_t passed = (total + amount) / 65536 - total / 65536;
        total += amount;
        return passed;
    };
    Dashes out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool advance = !step || carries(*step) > 0 || bit(position);
        if (advance) {
            if (bit(position)) out.drawn.push_back(path[i]);
            ++position;
        }
        const bool last = i + 1 == path.size();
        if (!last && path[i].x != path[i + 1].x && path[i].y != path[i + 1].y) {
            position += carries(27146);
        }
    }
    out.pattern = 0;
    for (int b = 0; b < 16; ++b) out.pattern |= static_cast<std::uint16_t>(bit(position + b) << b);
    out.accumulator = static_cast<std::uint16_t>(total % 65536);
    return out;
}

std::string PictureOf(const std::vector<PointXY>& points) {
    TestBitmap bmp(Size, Size);
    for (const PointXY& p : points) bmp.At(p.x, p.y) = Ink;
    return bmp.Picture(0, Size - 1, Size, Size);
}

struct PathCase {
    const char* name;
    std::vector<PointXY> path;
    std::uint16_t pattern;
    std::uint16_t accumulator;
    std::uint16_t step;  // for the Step variant only
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<PathCase> PathCases() {
    const auto circle = test_paths::Circle(32, 32, 25);
    const auto diagonal = test_paths::Diagonal(2, 2, 60);
    const auto stairs = test_paths::Staircase(1, 1, 20);
    return {
        {"CircleEightOnEightOff", circle, 0x00FF, 0, 0x2000},
        {"CircleDotted", circle, 0x5555, 40000, 0x0800},
        {"CircleLopsided", circle, 0x1C71, 65535, 0xC000},
        {"DiagonalEightOnEightOff", diagonal, 0x00FF, 0, 0x4000},
        {"DiagonalHalfAccumulator", diagonal, 0x0F0F, 32768, 0xFFFF},
        {"StaircaseLopsided", stairs, 0x1C71, 12345, 0x1000},
        {"StaircaseSingleDot", stairs, 0x0001, 0, 0x5000},
    };
}

class PatternPath : public testing::TestWithParam<PathCase> {};

TEST_P(PatternPath, PatternPointRefsFollowsTheBitModel) {
    const PathCase& c = GetParam();
    const Dashes expected = Model(c.path, c.pattern, c.accumulator);
    TestBitmap bmp(Size, Size);
    const auto refs = Refs(c.path);
    std::uint16_t word = c.pattern, accumulator = c.accumulator;
    PatternPointRefs(bmp.Rows(), refs.data(), static_cast<int>(refs.size()), 0x100 | Ink, word,
                     accumulator);
    EXPECT_EQ(bmp.Picture(0, Size - 1, Size, Size), PictureOf(expected.drawn));
    EXPECT_EQ(word, expected.pattern);
    EXPECT_EQ(accumulator, expected.accumulator);
    EXPECT_TRUE(bmp.GuardsIntact());
}

TEST_P(PatternPath, PatternPointRefsStepFollowsTheBitModel) {
    const PathCase& c = GetParam();
    const Dashes expected = Model(c.path, c.pattern, c.accumulator, c.step);
    TestBitmap bmp(Size, Size);
    const auto refs = Refs(c.path);
    std::uint16_t word = c.pattern, accumulator = c.accumulator;
    PatternPointRefsStep(bmp.Rows(), refs.data(), static_cast<int>(refs.size()), Ink, word,
                         accumulator, c.step);
    EXPECT_EQ(bmp.Picture(0, Size - 1, Size, Size), PictureOf(expected.drawn));
    EXPECT_EQ(word, expected.pattern);
    EXPECT_EQ(accumulator, expected.accumulator);
    EXPECT_TRUE(bmp.GuardsIntact());
}

// With the accumulator starting at one half, the bits used up by a path are
// its rounded length plus one for the first point, which PathLength measures
// on its own: a single set bit ends up rotated by that many places.
TEST_P(PatternPath, UsesOneBitPerPixelOfPathLength) {
    const auto refs = Refs(GetParam().path);
    const int n = static_cast<int>(refs.size());
    TestBitmap bmp(Size, Size);
    std::uint16_t word = 0x0001, accumulator = 0x8000;
    PatternPointRefs(bmp.Rows(), refs.data(), n, Ink, word, accumulator);
    const int used = PathLength(refs.data(), n) + 1;
    EXPECT_EQ(word, static_cast<std::uint16_t>(1u << ((16 - used % 16) % 16))) << "bits " << used;
}

INSTANTIATE_TEST_SUITE_P(Raster, PatternPath, testing::ValuesIn(PathCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PatternPointRefs, AllOnesDrawsEveryPoint) {
    const auto circle = test_paths::Circle(32, 32, 25);
    const auto refs = Refs(circle);
    const int n = static_cast<int>(refs.size());
    TestBitmap dashed(Size, Size), plotted(Size, Size);
    std::uint16_t word = 0xFFFF, accumulator = 0;
    PatternPointRefs(dashed.Rows(), refs.data(), n, Ink, word, accumulator);
    PlotPointRefs(plotted.Rows(), refs.data(), n, Ink);
    EXPECT_EQ(dashed.Picture(0, Size - 1, Size, Size), plotted.Picture(0, Size - 1, Size, Size));
    EXPECT_EQ(word, 0xFFFF);
}

// A word of 0 draws nothing and stays 0, while the accumulator still gathers
// 27146 for every diagonal step.
TEST(PatternPointRefs, ZeroDrawsNothingWhateverTheAccumulatorDoes) {
    const auto circle = test_paths::Circle(32, 32, 25);
    const auto refs = Refs(circle);
    const int n = static_cast<int>(refs.size());
    const std::uint64_t d = test_paths::CountDiagonalSteps(circle);
    for (const std::uint16_t start : {0, 1, 32768, 65535}) {
        TestBitmap bmp(Size, Size);
        std::uint16_t word = 0, accumulator = start;
        PatternPointRefs(bmp.Rows(), refs.data(), n, Ink, word, accumulator);
        EXPECT_EQ(bmp.CountNot(0), 0);
        EXPECT_EQ(word, 0);
        EXPECT_EQ(accumulator, (start + 27146 * d) % 65536) << "from " << start;
    }
}

TEST(PatternPointRefs, OnePointTakesOneBitAndLeavesTheAccumulator) {
    TestBitmap bmp(4, 4);
    const PointXY point{2, 1};
    const PointXY* refs[] = {&point};
    std::uint16_t word = 0x8001, accumulator = 50000;
    PatternPointRefs(bmp.Rows(), refs, 1, Ink, word, accumulator);
    EXPECT_EQ(bmp.At(2, 1), Ink);
    EXPECT_EQ(bmp.CountNot(0), 1);
    EXPECT_EQ(word, 0xC000);
    EXPECT_EQ(accumulator, 50000);
}

// Two calls continue the dash phase. The step between the last point of the
// first call and the first point of the second belongs to neither call, so
// the cut is made at a straight step, where the one call adds nothing either.
struct Split {
    const char* name;
    bool withStep;
};
void PrintTo(const Split& c, std::ostream* os) {
    *os << c.name;
}

class ContinuedPath : public testing::TestWithParam<Split> {};

TEST_P(ContinuedPath, TwoCallsDrawWhatOneCallDraws) {
    const auto stairs = test_paths::Staircase(1, 1, 20);
    const auto refs = Refs(stairs);
    const int n = static_cast<int>(refs.size());
    const int cut = 31;  // points 30 and 31 differ in one coordinate only
    ASSERT_TRUE(stairs[cut - 1].x == stairs[cut].x || stairs[cut - 1].y == stairs[cut].y);
    auto draw = [&](TestBitmap& bmp, int first, int count, std::uint16_t& word,
                    std::uint16_t& accumulator) {
        if (GetParam().withStep) {
            PatternPointRefsStep(bmp.Rows(), refs.data() + first, count, Ink, word, accumulator,
                                 0x3000);
        } else {
            PatternPointRefs(bmp.Rows(), refs.data() + first, count, Ink, word, accumulator);
        }
    };
    TestBitmap once(Size, Size), twice(Size, Size);
    std::uint16_t word1 = 0x1C71, acc1 = 20000, word2 = 0x1C71, acc2 = 20000;
    draw(once, 0, n, word1, acc1);
    draw(twice, 0, cut, word2, acc2);
    draw(twice, cut, n - cut, word2, acc2);
    EXPECT_EQ(once.Picture(0, Size - 1, Size, Size), twice.Picture(0, Size - 1, Size, Size));
    EXPECT_EQ(word1, word2);
    EXPECT_EQ(acc1, acc2);
}

INSTANTIATE_TEST_SUITE_P(Raster, ContinuedPath,
                         testing::Values(Split{"PatternPointRefs", false},
                                         Split{"PatternPointRefsStep", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Gap stretching on a straight row, worked out by hand.

std::string RowOfDashes(const TestBitmap& bmp, int y) {
    std::string s;
    for (int x = 0; x < bmp.Width(); ++x) s += bmp.At(x, y) ? '#' : '.';
    return s;
}

struct GapCase {
    const char* name;
    std::uint16_t pattern;
    std::uint16_t step;
    int period;  // dash plus gap, in points; 0 when the pattern never comes back
    int dash;
    std::uint16_t endPattern;
};
void PrintTo(const GapCase& c, std::ostream* os) {
    *os << c.name;
}

class GapStretch : public testing::TestWithParam<GapCase> {};

TEST_P(GapStretch, EachGapBitCoversSixtyFiveThousandOverStepPoints) {
    const GapCase& c = GetParam();
    const auto row = test_paths::Row(0, 1, 200);
    const auto refs = Refs(row);
    TestBitmap bmp(200, 3);
    std::uint16_t word = c.pattern, accumulator = 0;
    PatternPointRefsStep(bmp.Rows(), refs.data(), 200, Ink, word, accumulator, c.step);
    std::string expected;
    for (int x = 0; x < 200; ++x) {
        const int phase = c.period ? x % c.period : x;
        expected += phase < c.dash ? '#' : '.';
    }
    EXPECT_EQ(RowOfDashes(bmp, 1), expected);
    EXPECT_EQ(word, c.endPattern);
    EXPECT_EQ(accumulator, static_cast<std::uint16_t>(200u * c.step));
    EXPECT_TRUE(bmp.GuardsIntact());
}

// clang-format off
// Step 0x4000: every fourth point carries, so each of the pattern's clear
// bits stands for four points while each set bit is one point.
INSTANTIATE_TEST_SUITE_P(Raster, GapStretch, testing::Values(
    // One dot, then 15 clear bits of 4 points each: a dot every 60 points;
    // 200 points end 20 into a period, after the dot and five gap bits.
    GapCase{"DotEverySixty", 0x0001, 0x4000, 60, 1, 0x0400},
    // Four on, twelve clear bits of 4 points: a dash of 4 every 52 points;
    // 200 = 3 x 52 + 44 ends after the dash and ten gap bits.
    GapCase{"DashOfFourEveryFiftyTwo", 0x000F, 0x4000, 52, 4, 0x003C},
    // Step 0 never carries: after the first dash the pattern stops.
    GapCase{"StepZeroStopsAfterTheFirstDash", 0x000F, 0x0000, 0, 4, 0xF000}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
