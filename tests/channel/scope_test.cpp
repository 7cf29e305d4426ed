// The streaming scope and the sliding-window detector, on a guarded trace bitmap.
#include "channel/channel.h"
#include "tests/support/test_bitmap.h"
#include "tests/support/trace_digits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

int Mod(int a, int m) { return ((a % m) + m) % m; }

// ---------------------------------------------------------------------------
// The decision rule

struct SlideCase {
    const char* name;
    int center, f;
    int bit, newCenter;
};

class Slide : public testing::TestWithParam<SlideCase> {};

TEST_P(Slide, DecidesAgainstTheCentreAndMovesJustEnough) {
    const SlideCase c = GetParam();
    const Decision d = SlideWindow(c.center, c.f);
    EXPECT_EQ(d.Bit, c.bit);
    EXPECT_EQ(d.Center, c.newCenter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Detector, Slide, testing::Values(
    SlideCase{"AboveTheWindowMovesUp",        0,  130, 1, 30},
    SlideCase{"InsideTheBandDecidesZero",    30,   10, 0, 30},
    SlideCase{"BelowTheWindowMovesDown",     30,  -85, 1, 15},
    SlideCase{"FollowedCentreDecidesZero",   15,   60, 0, 15},  // a fixed threshold of 50 says 1
    SlideCase{"FiftyAwayDecidesOne",          7,   57, 1,  7},
    SlideCase{"FortyNineAwayDecidesZero",     7,   56, 0,  7},
    SlideCase{"FiftyBelowDecidesOne",         7,  -43, 1,  7},
    SlideCase{"OnTheUpperEdgeStays",        -20,   80, 1, -20},
    SlideCase{"PastTheUpperEdgeByOne",      -20,   81, 1, -19},
    SlideCase{"OnTheLowerEdgeStays",         20,  -80, 1, 20},
    SlideCase{"PastTheLowerEdgeByOne",       20,  -81, 1, 19},
    SlideCase{"ClippedTopKeepsCentreInRange", 0,  158, 1, 58},
    SlideCase{"ClippedBottom",                0, -158, 1, -58}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Detector, TheCentreStaysWithinFiftyEightOfZero) {
    int center = 0;
    for (int f = -158; f <= 158; f += 7) {
        for (int g : {f, -f, 158, -158}) {
            center = SlideWindow(center, g).Center;
            ASSERT_GE(center, -58);
            ASSERT_LE(center, 58);
        }
    }
}

// ---------------------------------------------------------------------------
// Ticks on the trace bitmap

class Scope : public testing::Test {
protected:
    void SetUp() override {
        BuildPulseTable();
        SeedBitGenerator(2024);
        NoiseGeneratorState = 0;
        NoiseSigma = DefaultNoiseSigma;
        BuildFrame(trace.Rows());
    }

    // The digits are drawn before the scroll of later ticks moves them on;
    // right after a sampling tick they sit at column 250.
    TestBitmap trace{TraceWidth, TraceHeight};
};

TEST_F(Scope, TheFirstTickSamplesBit48AndEveryEighthTickAfterIt) {
    // Make sample 256 decide 1 and sample 272 decide 0, whatever the data.
    Waveform[256] = 120.0f;
    Waveform[272] = 30.0f;
    std::vector<int> samplingTicks;
    for (int tick = 1; tick <= 17; ++tick) {
        if (AdvanceScope(trace.Rows())) samplingTicks.push_back(tick);
        if (tick == 1) {
            EXPECT_EQ(BitCursor, 48);
            EXPECT_EQ(SampleCursor, 513);
            EXPECT_EQ(WindowCenter, 20);
            EXPECT_EQ(ReadDigit(trace, 20), '0' + InputBits[48]);
            EXPECT_EQ(ReadDigit(trace, 8), '1');
        }
        if (tick == 9) {
            EXPECT_EQ(BitCursor, 49);
            EXPECT_EQ(WindowCenter, 20);
            EXPECT_EQ(ReadDigit(trace, 8), '0');  // 30 against a centre of 20
        }
    }
    EXPECT_EQ(samplingTicks, (std::vector<int>{1, 9, 17}));
    EXPECT_TRUE(trace.GuardsIntact());
}

TEST_F(Scope, SampledValuesTruncateTowardZero) {
    struct Case {
        float value;
        char decided;
    };
    for (Case c : {Case{-49.9f, '0'}, Case{49.9f, '0'}, Case{50.0f, '1'}, Case{-50.0f, '1'}}) {
        BuildFrame(trace.Rows());
        Waveform[256] = c.value;
        ASSERT_TRUE(AdvanceScope(trace.Rows()));
        EXPECT_EQ(ReadDigit(trace, 8), c.decided) << c.value;
    }
}

TEST_F(Scope, WrongDecisionsAreRedAndRightOnesWhite) {
    for (int wanted : {0, 1}) {
        BuildFrame(trace.Rows());
        const int sent = InputBits[48];
        Waveform[256] = (wanted == 1) ? 100.0f : 0.0f;  // decides `wanted`
        ASSERT_TRUE(AdvanceScope(trace.Rows()));
        int sentColour = 0, decidedColour = 0;
        EXPECT_EQ(ReadDigit(trace, 20, &sentColour), '0' + sent);
        EXPECT_EQ(ReadDigit(trace, 8, &decidedColour), '0' + wanted);
        EXPECT_EQ(sentColour, ColourWhite);
        EXPECT_EQ(decidedColour, wanted == sent ? ColourWhite : ColourRed);
    }
}

// The marker's rows, top first, over columns 252 to 258: W ring, R centre.
const char* const MarkerPicture[] = {"..WWW..", ".WRRRW.", ".WRRRW.", ".WRRRW.", "..WWW.."};

void ExpectMarker(const TestBitmap& trace, int centreRow, const char* what,
                  int centreColumn = 255) {
    const int left = centreColumn - 3;
    for (int i = 0; i < 5; ++i) {
        const int y = centreRow + 2 - i;
        if (y >= TraceHeight) continue;  // the top row of a marker at +158 is left out
        for (int c = 0; c < 7; ++c) {
            const std::uint8_t v = trace.At(left + c, y);
            const char e = MarkerPicture[i][c];
            const int expected = e == 'W' ? ColourWhite : e == 'R' ? ColourRed : -1;
            if (expected >= 0) {
                EXPECT_EQ(v, expected) << what << ", row " << y << ", column " << left + c;
            }
        }
    }
}

TEST_F(Scope, MarksTheSampleWithARingAtColumn255) {
    for (float value : {0.0f, 158.0f, -99.5f, 157.0f, -120.0f}) {
        BuildFrame(trace.Rows());
        Waveform[256] = value;
        ASSERT_TRUE(AdvanceScope(trace.Rows()));
        ExpectMarker(trace, static_cast<int>(value) + TraceZeroRow, std::to_string(value).c_str());
        EXPECT_TRUE(trace.GuardsIntact()) << value;
    }
}

TEST_F(Scope, TheLowestMarkerLiesUnderTheDecidedDigit) {
    Waveform[256] = -158.0f;  // marker on rows 0 to 4, decides 1
    ASSERT_TRUE(AdvanceScope(trace.Rows()));
    const int ink = InputBits[48] == 1 ? ColourWhite : ColourRed;
    // The digit "1" is stamped after the marker: its ink on rows 8 down to
    // 0 covers the marker where they meet, the marker shows elsewhere.
    const char* const one[] = {"....#...", "..###...", "....#...", "....#...", "....#...",
                               "....#...", "....#...", "....#...", "..#####."};
    for (int y = 0; y <= 8; ++y) {
        for (int c = 0; c < 8; ++c) {
            const int column = 251 + c;
            const std::uint8_t v = trace.At(column, y);
            if (one[8 - y][c] == '#') {
                EXPECT_EQ(v, ink) << "digit at row " << y << ", column " << column;
            } else if (y <= 4 && column >= 253 && column <= 257) {
                const char e = MarkerPicture[4 - y][column - 252];
                if (e != '.') {
                    EXPECT_EQ(v, e == 'W' ? ColourWhite : ColourRed) << y << "," << column;
                }
            }
        }
    }
    EXPECT_TRUE(trace.GuardsIntact());
}

TEST_F(Scope, DashesAtTheRightEdgeFollowBit3OfTheNewestSample) {
    for (int tick = 0; tick < 700; ++tick) {
        AdvanceScope(trace.Rows());
        const bool dash = (SampleCursor & 8) != 0;
        for (int row : {60, 260}) {
            for (int column : {510, 511}) {
                if (dash) {
                    ASSERT_EQ(trace.At(column, row), ColourGreen) << tick;
                } else {
                    ASSERT_NE(trace.At(column, row), ColourGreen) << tick;
                }
            }
        }
        ASSERT_EQ(trace.At(510, 160), ColourGreen);
        ASSERT_EQ(trace.At(511, 160), ColourGreen);
    }
}

TEST_F(Scope, EveryColumnShowsItsSampleAcrossTheWrapAndBitsStayAligned) {
    for (int tick = 1; tick <= 1100; ++tick) {
        if (AdvanceScope(trace.Rows())) {
            const int sampled = Mod(SampleCursor - 257, FrameSamples);
            ASSERT_EQ(sampled % 16, 0) << tick;
            ASSERT_EQ(Mod(sampled / 16 - 32, FrameBits), BitCursor) << tick;
        }
        // Only the newest two columns are checked each tick; over the run
        // that covers the wrap of the cursor from 1023 to 0.
        for (int column : {510, 511}) {
            const int sample = Mod(SampleCursor - (511 - column), FrameSamples);
            const int row = static_cast<int>(Waveform[sample] + TraceZeroRow);
            const std::uint8_t v = trace.At(column, row);
            ASSERT_TRUE(v == ColourCyan || v == ColourGreen) << "tick " << tick;
        }
    }
}

TEST_F(Scope, ThePictureRepeatsEvery512TicksApartFromTheDecisions) {
    NoiseSigma = SnrTable[7].Sigma;  // 14 dB: some decisions go wrong
    BuildFrame(trace.Rows());
    for (int tick = 0; tick < 512; ++tick) AdvanceScope(trace.Rows());
    const std::string first = trace.Picture(0, 319, 512, 311);  // rows 319..9
    for (int tick = 0; tick < 512; ++tick) AdvanceScope(trace.Rows());
    EXPECT_EQ(trace.Picture(0, 319, 512, 311), first);
    EXPECT_TRUE(trace.GuardsIntact());
}

// ---------------------------------------------------------------------------
// The detector on the channel: bit error rates at several noise levels.

// Plays `frames` whole frames through the detector in the order the scope
// samples them and returns the share of decided bits that differ from the
// sent ones.
double ErrorRate(double sigma, int frames) {
    BuildPulseTable();
    SeedBitGenerator(7);
    NoiseGeneratorState = 0;
    NoiseSigma = sigma;
    long errors = 0, bits = 0;
    for (int frame = 0; frame < frames; ++frame) {
        SynthesizeFrame();
        int center = 0;
        for (int i = 0; i < FrameBits; ++i) {
            const int m = (16 + i) % FrameBits;  // the first tick samples 16 * 16
            const int k = Mod(m - 32, FrameBits);
            const Decision d = SlideWindow(center, static_cast<int>(Waveform[16 * m]));
            center = d.Center;
            errors += d.Bit != InputBits[k];
            ++bits;
        }
    }
    return double(errors) / double(bits);
}

TEST(DetectorOnTheChannel, MakesNoErrorsAtModerateNoise) {
    for (int level : {0, 1, 2}) {  // 40, 30 and 24 dB
        EXPECT_EQ(ErrorRate(SnrTable[level].Sigma, 300), 0.0) << SnrTable[level].Caption;
    }
}

TEST(DetectorOnTheChannel, ErrsOnAboutFourPercentOfBitsAt14dB) {
    const double rate = ErrorRate(SnrTable[7].Sigma, 400);
    EXPECT_GT(rate, 0.03);
    EXPECT_LT(rate, 0.05);
}

TEST_F(Scope, DrawnDecisionsAreTheDetectorsDecisions) {
    NoiseSigma = SnrTable[7].Sigma;
    BuildFrame(trace.Rows());
    int center = 0;
    for (int tick = 0; tick < 512; ++tick) {
        const int expectedIndex = Mod(SampleCursor + 2 - 257, FrameSamples);
        const float value = Waveform[expectedIndex];
        if (!AdvanceScope(trace.Rows())) continue;
        const Decision d = SlideWindow(center, static_cast<int>(value));
        center = d.Center;
        ASSERT_EQ(WindowCenter, center);
        ASSERT_EQ(ReadDigit(trace, 8), '0' + d.Bit) << "tick " << tick;
        ASSERT_EQ(ReadDigit(trace, 20), '0' + InputBits[BitCursor]) << "tick " << tick;
    }
}

// ---------------------------------------------------------------------------
// The Detector and Channel menus' effect on the tick

// The scope with a chosen rule and fault; both are put back afterwards.
class ScopeWith : public Scope {
protected:
    void TearDown() override {
        ScopeRule = DecisionRule::SlidingWindow;
        FrameFault = ChannelFault::Clean;
    }
};

struct RuleCase {
    const char* name;
    DecisionRule rule;
    const char* decided;  // the digits for the samples 130, 10, -85, 60
    int centres[4];
};

class Rules : public ScopeWith, public testing::WithParamInterface<RuleCase> {};

TEST_P(Rules, DecideTheSameSamplesEachTheirOwnWay) {
    const RuleCase c = GetParam();
    ScopeRule = c.rule;
    const float samples[] = {130.0f, 10.0f, -85.0f, 60.0f};
    for (int i = 0; i < 4; ++i) Waveform[256 + 16 * i] = samples[i];
    std::string decided;
    std::vector<int> centres;
    for (int tick = 0; tick < 32; ++tick) {
        if (!AdvanceScope(trace.Rows())) continue;
        decided += ReadDigit(trace, 8);
        centres.push_back(WindowCenter);
    }
    EXPECT_EQ(decided, c.decided);
    EXPECT_EQ(centres, std::vector<int>(c.centres, c.centres + 4));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Detector, Rules, testing::Values(
    RuleCase{"SlidingWindow",  DecisionRule::SlidingWindow,  "1010", {30, 30, 15, 15}},
    RuleCase{"FixedThreshold", DecisionRule::FixedThreshold, "1011", {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ScopeWith, UnderTheFixedThresholdTheDrawnDigitsAreTheThresholdsAndTheWindowStaysAtZero) {
    ScopeRule = DecisionRule::FixedThreshold;
    NoiseSigma = SnrTable[7].Sigma;
    BuildFrame(trace.Rows());
    int decisions = 0;
    for (int tick = 0; tick < 1024; ++tick) {
        const float value = Waveform[Mod(SampleCursor + 2 - 257, FrameSamples)];
        const bool sampling = AdvanceScope(trace.Rows());
        ASSERT_EQ(WindowCenter, 0) << "tick " << tick;
        if (!sampling) continue;
        ASSERT_EQ(ReadDigit(trace, 8), '0' + ThresholdDecision(static_cast<int>(value)))
            << "tick " << tick;
        ++decisions;
    }
    EXPECT_EQ(decisions, 128);
}

TEST_F(ScopeWith, ASamplingPhaseSamplesAQuarterBitLateAndMovesTheMarkerWithIt) {
    FrameFault = ChannelFault::SamplingPhase;
    BuildFrame(trace.Rows());
    // The bit instant says 0, four samples later says 1.
    Waveform[256] = 0.0f;
    Waveform[260] = 120.0f;
    ASSERT_TRUE(AdvanceScope(trace.Rows()));
    EXPECT_EQ(BitCursor, 48);
    EXPECT_EQ(ReadDigit(trace, 8), '1');
    ExpectMarker(trace, 120 + TraceZeroRow, "the first marker", 259);
    EXPECT_EQ(trace.At(255, 280), 0) << "nothing where the marker of the bit instant was";
    EXPECT_EQ(trace.At(255, 160), ColourGreen) << "nor on the zero line below it";

    // Across the wrap every decision takes the sample four after the bit
    // instant of the bit it is compared with.
    int center = WindowCenter;
    for (int tick = 1; tick <= 1100; ++tick) {
        const int sampled = Mod(SampleCursor + 2 - 257 + 4, FrameSamples);
        const float value = Waveform[sampled];
        if (!AdvanceScope(trace.Rows())) continue;
        ASSERT_EQ(Mod(sampled - 4, 16), 0) << tick;
        ASSERT_EQ(Mod((sampled - 4) / 16 - 32, FrameBits), BitCursor) << tick;
        const Decision d = SlideWindow(center, static_cast<int>(value));
        center = d.Center;
        ASSERT_EQ(ReadDigit(trace, 8), '0' + d.Bit) << "tick " << tick;
        ExpectMarker(trace, static_cast<int>(value) + TraceZeroRow, "a later marker", 259);
    }
    EXPECT_TRUE(trace.GuardsIntact());
}

}  // namespace
