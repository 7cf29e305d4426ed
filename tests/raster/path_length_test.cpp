// Path length with diagonal steps counted as the square root of 2.
#include "raster/raster.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using test_paths::Refs;

struct LengthCase {
    const char* name;
    std::vector<PointXY> points;
    std::int32_t length;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class PathLengthOf : public testing::TestWithParam<LengthCase> {};

TEST_P(PathLengthOf, CountsDiagonalStepsAsRootTwoRounded) {
    const auto refs = Refs(GetParam().points);
    const int n = static_cast<int>(refs.size());
    EXPECT_EQ(PathLength(refs.data(), n), GetParam().length);
    EXPECT_EQ(PathLength2(refs.data(), n), GetParam().length);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, PathLengthOf, testing::Values(
    LengthCase{"FivePointsStraight", test_paths::Row(3, 7, 5), 4},
    LengthCase{"FivePointsVertical", {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}, 4},
    LengthCase{"FivePointsDiagonal", test_paths::Diagonal(0, 0, 5), 6},          // 5.66
    LengthCase{"ElevenPointsDiagonal", test_paths::Diagonal(4, 9, 11), 14},      // 14.14
    LengthCase{"OneDiagonalStepRoundsDown", test_paths::Diagonal(0, 0, 2), 1},   // 1.41
    LengthCase{"TwoDiagonalStepsRoundUp", test_paths::Diagonal(0, 0, 3), 3},     // 2.83
    LengthCase{"DownLeftIsDiagonalToo", {{9, 9}, {8, 8}, {7, 7}, {6, 8}, {5, 9}}, 6},
    // Only the low 16 bits of a coordinate decide: an x that changes by 65536
    // makes a straight step.
    LengthCase{"XChangingBy65536IsStraight", {{0, 0}, {65536, 1}, {0, 2}}, 2},
    LengthCase{"SameStepsWithXChangingBy1", {{0, 0}, {1, 1}, {0, 2}}, 3},
    LengthCase{"RepeatedPointCountsOne", {{1, 1}, {1, 1}, {2, 2}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Long paths against the closed form, with the diagonal steps counted here:
// (n - 1) + (32768 + 27146 d) / 65536, and against the true length.
struct LongPath {
    const char* name;
    std::vector<PointXY> points;
};
void PrintTo(const LongPath& c, std::ostream* os) {
    *os << c.name;
}

class LongPathLength : public testing::TestWithParam<LongPath> {};

TEST_P(LongPathLength, MatchesTheClosedFormAndTheTrueLength) {
    const std::vector<PointXY>& path = GetParam().points;
    const auto refs = Refs(path);
    const int n = static_cast<int>(path.size());
    const std::int64_t d = test_paths::CountDiagonalSteps(path);
    ASSERT_GT(d, 8) << "the fixture should have many diagonal steps";
    const std::int64_t closedForm = (n - 1) + (32768 + 27146 * d) / 65536;
    EXPECT_EQ(PathLength(refs.data(), n), closedForm);
    EXPECT_EQ(PathLength2(refs.data(), n), closedForm);
    const double trueLength =
        static_cast<double>(n - 1 - d) + static_cast<double>(d) * std::sqrt(2.0);
    EXPECT_NEAR(PathLength(refs.data(), n), trueLength, 0.5 + 1e-3);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, LongPathLength, testing::Values(
    LongPath{"Circle", test_paths::Circle(100, 100, 40)},
    LongPath{"Diagonal", test_paths::Diagonal(0, 0, 301)},
    LongPath{"Staircase", test_paths::Staircase(5, 5, 70)}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(PathLength, OfACircleIsCloseToItsCircumference) {
    const auto circle = test_paths::Circle(0, 0, 60);
    auto closed = circle;
    closed.push_back(circle.front());
    const auto refs = Refs(closed);
    const int length = PathLength(refs.data(), static_cast<int>(refs.size()));
    // An 8-connected rounded circle runs a few percent longer than 2 pi r.
    EXPECT_GT(length, 2 * 3.14159 * 60 * 0.98);
    EXPECT_LT(length, 2 * 3.14159 * 60 * 1.10);
}

}  // namespace
