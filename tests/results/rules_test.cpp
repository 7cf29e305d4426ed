// The SNR lists as typed, on the command line, in a JSON file or in a
// window's fields alike.
#include "results/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SnrList {
    const char* name;
    const char* text;
    std::vector<double> expected;
};

class SnrLists : public testing::TestWithParam<SnrList> {};

TEST_P(SnrLists, ReadAsTyped) { EXPECT_EQ(ParseSnrList("--snr", GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(CommandLine, SnrLists, testing::Values(
    SnrList{"Values", "14,16,18", {14, 16, 18}},
    SnrList{"ValuesSortedFromTheLowest", "40, 14,20", {14, 20, 40}},
    SnrList{"Range", "14:18:1", {14, 15, 16, 17, 18}},
    SnrList{"RangeEndingOffTheStep", "14:19:2", {14, 16, 18}},
    SnrList{"RangeDownward", "18:14:-2", {14, 16, 18}},
    // Decimal steps land on the values as typed, the last one included.
    SnrList{"DecimalStep", "14:14.5:0.1", {14, 14.1, 14.2, 14.3, 14.4, 14.5}},
    SnrList{"RangesAndValuesMerged", "20,14:16:1,15", {14, 15, 16, 20}},
    SnrList{"SinglePointRange", "-5:-5:1", {-5}}),
    [](const testing::TestParamInfo<SnrList>& info) { return std::string(info.param.name); });

}  // namespace
