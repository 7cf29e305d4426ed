// The faults of the Channel menu in the scope's frame, and what they do to the
// two detectors.
#include "channel/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

int Mod(int a, int m) { return ((a % m) + m) % m; }

// Frame time of sample n, in bit periods: t = k at the bit instant of data
// bit k.
double TimeOf(int n) { return (n - 512) / 16.0; }

// The upper tail of the standard normal distribution.
double Q(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// Every test leaves the menus' state as the program starts.
class Faults : public testing::Test {
protected:
    void SetUp() override { BuildPulseTable(); }
    void TearDown() override {
        FrameFault = ChannelFault::Clean;
        ScopeRule = DecisionRule::SlidingWindow;
    }

    // A frame of `fault` from fixed generator states.
    void MakeFrame(ChannelFault fault, std::uint32_t bitSeed) {
        FrameFault = fault;
        SeedBitGenerator(bitSeed);
        NoiseGeneratorState = 0;
        SynthesizeFrame();
    }
};

// ---------------------------------------------------------------------------
// The frame's samples

struct FaultCase {
    const char* name;
    ChannelFault fault;
    // The fault at frame time t, in a frame whose fault lies `shift` bit
    // periods on; written from the presets, not from the fault models.
    double (*expected)(double t, double shift);
};

// One period a frame, slid by `shift`.
double PeriodicWander(double t, double shift) {
    return 40.0 * std::sin(2 * std::numbers::pi * (t - shift) / 64.0);
}

// The asperity striking at `shift` in every frame, its tails summed over all
// earlier frames: a geometric series.
double PeriodicAsperity(double t, double shift) {
    const double age = std::fmod(t - shift + 128.0, 64.0);
    return 120.0 * std::exp(-age / 8.0) / (1.0 - std::exp(-64.0 / 8.0));
}

// clang-format off
const FaultCase FaultCases[] = {
    {"Clean",           ChannelFault::Clean,           [](double, double) { return 0.0; }},
    {"DcOffset",        ChannelFault::DcOffset,        [](double, double) { return 40.0; }},
    {"BaselineWander",  ChannelFault::BaselineWander,  PeriodicWander},
    {"ThermalAsperity", ChannelFault::ThermalAsperity, PeriodicAsperity},
    // The trace stays the clean waveform: only the sampling instant moves.
    {"SamplingPhase",   ChannelFault::SamplingPhase,   [](double, double) { return 0.0; }},
};
// clang-format on

class EachFault : public Faults, public testing::WithParamInterface<FaultCase> {};

TEST_P(EachFault, NoiselessSamplesAreTheCleanFramesPlusTheFault) {
    const FaultCase c = GetParam();
    NoiseSigma = 0;
    MakeFrame(ChannelFault::Clean, 31);
    const std::vector<float> clean(Waveform, Waveform + FrameSamples);
    ASSERT_LT(*std::max_element(clean.begin(), clean.end()), ClipLimit);
    ASSERT_GT(*std::min_element(clean.begin(), clean.end()), -ClipLimit);

    for (int frame = 0; frame < 3; ++frame) {  // three places of the fault
        MakeFrame(c.fault, 31);
        ASSERT_GE(FaultShift, 0.0);
        ASSERT_LT(FaultShift, 64.0);
        for (int n = 0; n < FrameSamples; ++n) {
            const float want =
                ClipSample(static_cast<float>(clean[n] + c.expected(TimeOf(n), FaultShift)));
            ASSERT_NEAR(Waveform[n], want, 1e-3) << "sample " << n << ", shift " << FaultShift;
        }
    }
}

TEST_P(EachFault, LeavesTheBitsAndTheNoiseOfTheCleanFrame) {
    NoiseSigma = DefaultNoiseSigma;
    MakeFrame(ChannelFault::Clean, 5);
    const std::vector<int> bits(InputBits, InputBits + FrameBits);
    const std::vector<float> noise(NoiseSamples, NoiseSamples + FrameSamples);
    const std::uint32_t bitState = BitGeneratorState, noiseState = NoiseGeneratorState;

    MakeFrame(GetParam().fault, 5);
    EXPECT_EQ(std::vector<int>(InputBits, InputBits + FrameBits), bits);
    EXPECT_EQ(std::vector<float>(NoiseSamples, NoiseSamples + FrameSamples), noise);
    EXPECT_EQ(BitGeneratorState, bitState);
    EXPECT_EQ(NoiseGeneratorState, noiseState);
}

INSTANTIATE_TEST_SUITE_P(Frame, EachFault, testing::ValuesIn(FaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Faults, EachFrameStrikesItsAsperityAfresh) {
    // Uniform over the frame: 400 shifts have a mean of 32 +- 0.9 (one
    // standard deviation), and hardly two alike.
    NoiseSigma = 0;
    std::vector<double> shifts;
    for (int frame = 0; frame < 400; ++frame) {
        MakeFrame(ChannelFault::ThermalAsperity, 3);
        shifts.push_back(FaultShift);
    }
    double mean = 0;
    for (double s : shifts) mean += s / shifts.size();
    EXPECT_NEAR(mean, 32.0, 5.0);
    std::sort(shifts.begin(), shifts.end());
    EXPECT_EQ(std::adjacent_find(shifts.begin(), shifts.end()), shifts.end());
    EXPECT_LT(shifts.front(), 2.0);
    EXPECT_GT(shifts.back(), 62.0);
}

// ---------------------------------------------------------------------------
// The detectors on faulted frames, bit by bit in the order the scope samples

struct Tally {
    long errors = 0, bits = 0;
    double Rate() const { return double(errors) / double(bits); }
};

// Plays each of `frames` frames of `fault` twice through `rule`, as the scope
// replays a frame with its window carried over, and counts the errors of the
// second play.
Tally Play(ChannelFault fault, DecisionRule rule, double sigma, int frames) {
    FrameFault = fault;
    SeedBitGenerator(11);
    NoiseGeneratorState = 0;
    NoiseSigma = sigma;
    const int lag = SamplingLagSamples();
    Tally tally;
    for (int frame = 0; frame < frames; ++frame) {
        SynthesizeFrame();
        int center = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < FrameBits; ++i) {
                const int m = (16 + i) % FrameBits;  // the first tick samples 16 * 16
                const int f = static_cast<int>(Waveform[16 * m + lag]);
                const Decision d = DecideSample(rule, center, f);
                center = d.Center;
                if (pass == 1) {
                    tally.errors += d.Bit != InputBits[Mod(m - 32, FrameBits)];
                    ++tally.bits;
                }
            }
        }
    }
    return tally;
}

TEST_F(Faults, AnOffsetOfFortyCostsTheFixedThresholdItsMarginAndTheWindowNothing) {
    // At 20 dB (sigma 10): a 0 sits at 40 and a -1 at -60, each 10 from the
    // threshold, and a +1 at 140; a bit errs with probability
    // 1/2 Q(1) + 1/4 Q(1) = 0.119 (the far tails are below 1e-18).
    const double sigma = SnrTable[3].Sigma;
    const Tally fixed = Play(ChannelFault::DcOffset, DecisionRule::FixedThreshold, sigma, 150);
    const double theory = 0.75 * Q(10.0 / sigma);
    const double sd = std::sqrt(theory * (1 - theory) / fixed.bits);
    EXPECT_NEAR(fixed.Rate(), theory, 6 * sd);

    // The window, centred near 40, keeps a margin of about 50 to both.
    const Tally window = Play(ChannelFault::DcOffset, DecisionRule::SlidingWindow, sigma, 150);
    EXPECT_LT(window.Rate(), fixed.Rate() / 20);
}

TEST_F(Faults, InACleanChannelTheFixedThresholdIsTheBetterDetector) {
    // At 14 dB the window is pushed about by the noise; the threshold's
    // rate is 1/2 2 Q(2.5) + 1/2 Q(2.5) = 0.0093.
    const double sigma = SnrTable[7].Sigma;
    const Tally fixed = Play(ChannelFault::Clean, DecisionRule::FixedThreshold, sigma, 150);
    const Tally window = Play(ChannelFault::Clean, DecisionRule::SlidingWindow, sigma, 150);
    const double theory = 1.5 * Q(50.0 / sigma);
    EXPECT_NEAR(fixed.Rate(), theory, 6 * std::sqrt(theory / fixed.bits));
    EXPECT_GT(window.Rate(), 2 * fixed.Rate());
}

TEST_F(Faults, EachFaultShowsItsErrorsUnderTheFixedThresholdWithinAFrame) {
    // At 20 dB: the offset and the wander shave the margin, the asperity
    // swamps the threshold for several bits a frame, and sampling a quarter
    // bit late brings intersymbol interference of tens of units.
    const double sigma = SnrTable[3].Sigma;
    for (ChannelFault fault : {ChannelFault::DcOffset, ChannelFault::BaselineWander,
                               ChannelFault::ThermalAsperity, ChannelFault::SamplingPhase}) {
        const Tally t = Play(fault, DecisionRule::FixedThreshold, sigma, 40);
        EXPECT_GT(t.Rate(), 1.0 / 64) << static_cast<int>(fault);
    }
    EXPECT_LT(Play(ChannelFault::Clean, DecisionRule::FixedThreshold, sigma, 40).Rate(), 1e-3);
}

}  // namespace
