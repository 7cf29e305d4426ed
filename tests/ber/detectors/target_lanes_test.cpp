// Any target's Viterbi detector in the vector lanes against the one-block
// reference (TargetViterbiDetector), lane by lane and bit for bit: on every
// set of lanes this processor has, for targets of 8, 16, 4 and 32 states,
// deciding at once, at the target's own delay and at the longest, on noisy streams fed in
// passes of several lengths, so that the state carries over between them.
#include "ber/detectors/target_lanes.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/sources/target_channel.h"
#include "tests/support/lane_streams.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

// A namespace of its own: the test program is built as one unit, beside
// other tests with helpers of the same names.
namespace target_lanes_test {

struct TargetCase {
    const char* name;
    Target (*make)();
    double sigma;  // display units: enough noise that decisions differ from the bits sent
};

Target ThreeTaps() {
    Target t = DesignedTarget(3);
    t.Taps = {1, 0.6875, -0.25};
    return t;
}

Target SixTaps() {
    Target t = DesignedTarget(6);
    t.Taps = {1, 0.8125, -0.3125, -0.4375, -0.125, 0.0625};
    return t;
}

const TargetCase Targets[] = {
    {"Epr4", Epr4Target, 35},
    {"E2pr4", E2pr4Target, 45},
    {"ThreeTaps", ThreeTaps, 25},
    {"SixTaps", SixTaps, 25},
};

enum class Delay { None, Default, Longest };

using LanesCase = std::tuple<TargetCase, Delay, Simd>;

class TargetLanes : public testing::TestWithParam<LanesCase> {};

TEST_P(TargetLanes, DecideAsTheReferenceInEveryLane) {
    const auto& [targetCase, delayKind, simd] = GetParam();
    if (!SimdSupported(simd)) GTEST_SKIP() << SimdName(simd) << " not on this processor";
    const Target target = targetCase.make();
    const int delay = delayKind == Delay::None      ? 0
                      : delayKind == Delay::Default ? DefaultViterbiDelay(target)
                                                    : TargetViterbiDetector::MaxDelay;
    const int lanes = lanes::BundleLanes(simd);
    constexpr int Steps = 64 * lanes::WordBits;

    // Each lane its own stream of the target's levels and white noise.
    std::mt19937 random(static_cast<unsigned>(target.States() * 100 + delay));
    std::normal_distribution<float> noise(0.0f, static_cast<float>(targetCase.sigma));
    const lane_streams::Streams s = lane_streams::Make(target, lanes, Steps, random, noise);
    const std::vector<float>& samples = s.Interleaved;

    const lanes::TargetLattice lattice(target);
    lanes::TargetViterbiState state;
    std::vector<std::uint32_t> decisions(static_cast<std::size_t>(Steps / lanes::WordBits * lanes));
    int done = 0;
    for (int pass : {2, 4, 32, 2, 24}) {
        const int steps = pass * lanes::WordBits;
        lanes::TargetViterbi(lattice, samples.data() + done * lanes, steps, state, delay,
                             decisions.data() + done / lanes::WordBits * lanes, simd);
        done += steps;
    }
    ASSERT_EQ(done, Steps);

    int errors = 0;
    const auto reference = [&] { return TargetViterbiDetector(target, delay); };
    ASSERT_TRUE(lane_streams::DecideAsTheReference(s, decisions, delay, reference, errors));
    // Noise enough to make the detector err, not so much that it decides
    // at random (even at once, where it errs most).
    EXPECT_GT(errors, 0);
    EXPECT_LT(errors, Steps * lanes / 4);
}

std::string Name(const testing::TestParamInfo<LanesCase>& info) {
    std::string simd = SimdName(std::get<2>(info.param));
    std::erase(simd, '-');
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Delay::None      ? "_NoDelay_"
            : std::get<1>(info.param) == Delay::Default ? "_DefaultDelay_"
                                                        : "_LongestDelay_") +
           simd;
}

// It decides two words of 32 samples at a time: a part of them is refused,
// not decided in part.
TEST(TargetViterbiDetector, RefusesAPartOfATrace) {
    TargetViterbiDetector detector(Epr4Target(), DefaultViterbiDelay(Epr4Target()));
    std::vector<float> samples(2 * TargetViterbiDetector::TraceBits + 1, 100.0f);
    std::vector<std::uint8_t> out(samples.size());
    for (std::size_t part : {samples.size(), std::size_t{TargetViterbiDetector::WordSteps}}) {
        EXPECT_THROW(detector.Decide(std::span(samples).first(part), out.data()), std::invalid_argument) << part;
    }
    EXPECT_NO_THROW(detector.Decide(std::span(samples).first(2 * TargetViterbiDetector::TraceBits), out.data()));
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetLanes,
                         testing::Combine(testing::ValuesIn(Targets), testing::Values(Delay::None, Delay::Default, Delay::Longest),
                                          testing::Values(Simd::Portable, Simd::Sse2, Simd::Avx2, Simd::Avx512)),
                         Name);

}  // namespace target_lanes_test
