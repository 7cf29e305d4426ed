// The noise-predictive detectors in the vector lanes against the one-block
// reference (NpmlDetector), lane by lane and bit for bit: on every set of
// lanes this processor has, for PR4 (4 states) at three delays, EPR4 (8)
// and a designed target of 5 taps (16 states, the kernels' loop over
// memory), orders 1, 2 and 4, plain and data-dependent, on streams of coloured noise fed in
// passes of several lengths, so that the state carries over between them.
#include "ber/detectors/npml.h"
#include "ber/detectors/npml_lanes.h"
#include "ber/sources/target_channel.h"
#include "tests/support/lane_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// A namespace of its own: the test program is built as one unit, beside
// other tests with helpers of the same names.
namespace npml_lanes_test {

struct TargetCase {
    const char* name;
    Target (*make)();
    double sigma;  // display units: enough noise that decisions differ from the bits sent
    int delay;     // or the target's own, where -1
};

Target FiveTaps() {
    Target t = DesignedTarget(5);
    t.Taps = {1, 0.75, -0.25, -0.375, -0.125};
    return t;
}

// PR4 at its own delay of 32, at a short one and at a long one: the
// survivors of one word, read before or after the step's write, and of two.
const TargetCase Targets[] = {
    {"Pr4", Pr4Target, 30, -1},
    {"Pr4ShortDelay", Pr4Target, 30, 7},
    {"Pr4LongDelay", Pr4Target, 30, 50},
    {"Epr4", Epr4Target, 35, -1},
    {"FiveTaps", FiveTaps, 28, -1},
};

// Predictors of made-up but plausible numbers, every tap and pattern
// different, so that a tap or a pattern taken for another shows.
NoisePredictor MakePredictor(int order, bool dataDependent) {
    NoisePredictor p;
    p.Order = order;
    p.DataDependent = dataDependent;
    const double plainTaps[] = {-0.45, 0.21, -0.12, 0.05};
    for (int pattern = 0; pattern < (dataDependent ? PredictorPatterns : 1); ++pattern) {
        PredictorFilter f;
        for (int i = 0; i < order; ++i) f.Taps.push_back(plainTaps[i] + (dataDependent ? 0.03 * pattern - 0.1 * i : 0));
        if (dataDependent) {
            f.Mean = 2.5 * ((pattern & 1) - ((pattern >> 1) & 1)) + 0.3 * pattern;
            f.ErrorVariance = 400 + 150 * ((pattern ^ (pattern >> 1)) & 1) + 10 * pattern;
        } else {
            f.ErrorVariance = 500;
        }
        p.Filters.push_back(f);
    }
    return p;
}

using LanesCase = std::tuple<TargetCase, int, bool, Simd>;

class NpmlLanes : public testing::TestWithParam<LanesCase> {};

TEST_P(NpmlLanes, DecideAsTheReferenceInEveryLane) {
    const auto& [targetCase, order, dataDependent, simd] = GetParam();
    if (!SimdSupported(simd)) GTEST_SKIP() << SimdName(simd) << " not on this processor";
    const Target target = targetCase.make();
    const NoisePredictor predictor = MakePredictor(order, dataDependent);
    const int delay = targetCase.delay < 0 ? DefaultViterbiDelay(target) : targetCase.delay;
    const int lanes = lanes::BundleLanes(simd);
    constexpr int Steps = 64 * lanes::WordBits;

    // Each lane its own stream: random written bits, the target's levels and
    // noise coloured as an equaliser leaves it, n[k] = w[k] - 0.5 n[k - 1].
    std::mt19937 random(static_cast<unsigned>(target.States() * 1000 + delay * 100 + order * 10 + dataDependent));
    std::normal_distribution<float> white(0.0f, static_cast<float>(targetCase.sigma));
    auto coloured = [&, n = 0.0f, k = 0](std::mt19937& r) mutable {
        if (k++ % Steps == 0) n = 0;  // each lane's noise from rest
        n = white(r) - 0.5f * n;
        return n;
    };
    const lane_streams::Streams s = lane_streams::Make(target, lanes, Steps, random, coloured);
    const std::vector<float>& samples = s.Interleaved;

    const lanes::NpmlLattice lattice(target, predictor);
    lanes::NpmlState state;
    std::vector<std::uint32_t> decisions(static_cast<std::size_t>(Steps / lanes::WordBits * lanes));
    int done = 0;
    for (int pass : {1, 3, 32, 2, 26}) {
        const int steps = pass * lanes::WordBits;
        lanes::Npml(lattice, samples.data() + done * lanes, steps, state, delay,
                    decisions.data() + done / lanes::WordBits * lanes, simd);
        done += steps;
    }
    ASSERT_EQ(done, Steps);

    int errors = 0;
    const auto reference = [&] { return NpmlDetector(target, delay, predictor); };
    ASSERT_TRUE(lane_streams::DecideAsTheReference(s, decisions, delay, reference, errors));
    // Noise enough to make the detector err, so that its choices matter, not
    // so much that it decides at random.
    EXPECT_GT(errors, 0);
    EXPECT_LT(errors, Steps * lanes / 4);
}

// A plain predictor with a mean takes the branch-by-branch kernel, the
// shared prediction leaving the mean out; the lattice knows it.
TEST(NpmlLattice, TakesThePlainShortcutOnlyForOneFilterOfMeanZero) {
    EXPECT_FALSE(lanes::NpmlLattice(Pr4Target(), MakePredictor(2, false)).DataDependent);
    EXPECT_TRUE(lanes::NpmlLattice(Pr4Target(), MakePredictor(2, true)).DataDependent);
    NoisePredictor offset = MakePredictor(2, false);
    offset.Filters[0].Mean = 1.5;
    EXPECT_TRUE(lanes::NpmlLattice(Pr4Target(), offset).DataDependent);
    EXPECT_THROW(lanes::NpmlLattice(Pr4Target(), NoisePredictor{}), std::invalid_argument);
}

std::string NpmlLanesName(const testing::TestParamInfo<LanesCase>& info) {
    std::string simd = SimdName(std::get<3>(info.param));
    std::erase(simd, '-');
    return std::string(std::get<0>(info.param).name) + "_Order" + std::to_string(std::get<1>(info.param)) +
           (std::get<2>(info.param) ? "_DataDependent_" : "_Plain_") + simd;
}

INSTANTIATE_TEST_SUITE_P(Targets, NpmlLanes,
                         testing::Combine(testing::ValuesIn(Targets), testing::Values(1, 2, 4), testing::Bool(),
                                          testing::Values(Simd::Portable, Simd::Sse2, Simd::Avx2, Simd::Avx512)),
                         NpmlLanesName);

}  // namespace npml_lanes_test
