// One frame of the simulated PR4 channel, drawn into the surface's trace bitmap.
#include "channel/channel.h"
#include "surface/Ximage3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// Every allocation in this test program is counted, so that a test can show
// that making a frame allocates nothing.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

int Mod(int a, int m) { return ((a % m) + m) % m; }

// A trace bitmap on a real surface, as the window sizes it.
class Frame : public testing::Test {
protected:
    void SetUp() override {
        BuildPulseTable();
        SeedBitGenerator(12345);
        NoiseGeneratorState = 0;
        NoiseSigma = DefaultNoiseSigma;
        xmg.AssignPalette(1);
        xmg.ResizeBmp(1, TraceWidth, TraceHeight);
    }
    RowTable Trace() const { return xmg.RowTables[1]; }

    TXImage3 xmg{nullptr};
};

// ---------------------------------------------------------------------------
// The dipulse

TEST(PulseTable, HasItsPeaksAndZerosAtTheBitInstants) {
    BuildPulseTable();
    EXPECT_EQ(PulseTable[512], 100.0f);
    EXPECT_EQ(PulseTable[544], -100.0f);
    for (int i = 0; i < FrameSamples; i += SamplesPerBit) {
        if (i == 512 || i == 544) continue;
        EXPECT_LT(std::fabs(PulseTable[i]), 1e-5f) << i;
    }
    struct Entry {
        int i;
        float value;
    };
    for (Entry e : {Entry{504, 50.93f}, Entry{520, 84.88f}, Entry{536, -84.88f},
                    Entry{552, -50.93f}, Entry{1, -0.0115f}, Entry{1023, 0.0130f}}) {
        EXPECT_NEAR(PulseTable[e.i], e.value, 0.005f + std::fabs(e.value) * 1e-4f) << e.i;
    }
    const auto [lo, hi] = std::minmax_element(PulseTable, PulseTable + FrameSamples);
    EXPECT_EQ(hi - PulseTable, 515);
    EXPECT_EQ(lo - PulseTable, 541);
    EXPECT_NEAR(*hi, 104.07f, 0.01f);
    EXPECT_NEAR(*lo, -104.07f, 0.01f);
}

// ---------------------------------------------------------------------------
// The generators

TEST(Generators, BitGeneratorDropsOneDrawWhenSeededAndYields15Bits) {
    SeedBitGenerator(1);
    // s = 22695477 s + 1 mod 2^32, output bits 16..30: the first three after
    // the dropped draw from seed 1.
    EXPECT_EQ(BitGenerator(), 130);
    EXPECT_EQ(BitGenerator(), 10982);
    EXPECT_EQ(BitGenerator(), 1090);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(BitGenerator(), 0x8000);
}

TEST(Generators, GaussianSamplesHaveTheAskedMeanAndDeviation) {
    NoiseGeneratorState = 0;
    EXPECT_DOUBLE_EQ(NoiseGenerator(), 1.0 / 4294967296.0);  // the state starts at 0
    constexpr int n = 200000;
    double sum = 0, sumSquares = 0;
    int beyondTwoSigma = 0;
    for (int i = 0; i < n; ++i) {
        const double g = GaussianSample(5.0, 20.0);
        sum += g;
        sumSquares += (g - 5.0) * (g - 5.0);
        beyondTwoSigma += std::fabs(g - 5.0) > 40.0;
    }
    EXPECT_NEAR(sum / n, 5.0, 0.15);
    EXPECT_NEAR(std::sqrt(sumSquares / n), 20.0, 0.15);
    EXPECT_NEAR(double(beyondTwoSigma) / n, 0.0455, 0.002);
}

TEST(SnrTable, SigmasMatchTheirCaptions) {
    for (const SnrLevel& level : SnrTable) {
        const double db = 20.0 * std::log10(100.0 / level.Sigma);
        EXPECT_NEAR(db, std::atof(level.Caption), 0.03) << level.Caption;
    }
    EXPECT_EQ(SnrTable[1].Sigma, DefaultNoiseSigma);
}

// ---------------------------------------------------------------------------
// The frame's arithmetic

TEST_F(Frame, PrecoderIsTerminatedToTheZeroState) {
    for (int frame = 0; frame < 20; ++frame) {
        SynthesizeFrame();
        for (int i = 0; i < FrameBits; ++i) {
            ASSERT_TRUE(InputBits[i] == 0 || InputBits[i] == 1);
            const int previous = i >= 2 ? PrecodedBits[i - 2] : 0;
            ASSERT_EQ(PrecodedBits[i], InputBits[i] ^ previous) << i;
        }
        EXPECT_EQ(PrecodedBits[62], 0);
        EXPECT_EQ(PrecodedBits[63], 0);
        EXPECT_EQ(InputBits[62], PrecodedBits[60]);
        EXPECT_EQ(InputBits[63], PrecodedBits[61]);
    }
}

TEST_F(Frame, WithoutNoiseEachBitInstantCarriesItsDataBit) {
    NoiseSigma = 0.0;
    for (int frame = 0; frame < 10; ++frame) {
        SynthesizeFrame();
        for (int m = 0; m < FrameBits; ++m) {
            const int k = Mod(m - 32, FrameBits);
            const float expected = 100.0f * (PrecodedBits[k] - PrecodedBits[Mod(k - 2, FrameBits)]);
            ASSERT_NEAR(Waveform[16 * m], expected, 1e-3f) << "bit " << k;
            ASSERT_NEAR(std::fabs(Waveform[16 * m]), 100.0f * InputBits[k], 1e-3f) << "bit " << k;
        }
    }
}

TEST_F(Frame, AllZeroDataIsClippedNoiseAlone) {
    NoiseSigma = 90.0;  // wide enough that some noise reaches the clip limits
    std::fill(InputBits, InputBits + FrameBits, 0);
    PrecodeFrame();
    SynthesizeWaveform();
    for (int i = 0; i < FrameBits; ++i) ASSERT_EQ(PrecodedBits[i], 0);
    EXPECT_EQ(InputBits[62], 0);
    EXPECT_EQ(InputBits[63], 0);
    int clipped = 0;
    for (int n = 0; n < FrameSamples; ++n) {
        const float noise = NoiseSamples[n];
        const float expected = noise > 158.0f ? 158.0f : noise < -158.0f ? -158.0f : noise;
        ASSERT_EQ(Waveform[n], expected) << n;
        clipped += std::fabs(noise) > 158.0f;
    }
    EXPECT_GT(clipped, 0);
}

TEST_F(Frame, SumsBeyondTheLimitsAreClippedExactlyAndTheLimitsKept) {
    NoiseSigma = 60.0;
    SynthesizeFrame();
    int atLimit = 0;
    for (int n = 0; n < FrameSamples; ++n) {
        ASSERT_LE(std::fabs(Waveform[n]), 158.0f);
        atLimit += std::fabs(Waveform[n]) == 158.0f;
    }
    EXPECT_GT(atLimit, 0);
}

TEST_F(Frame, NoiseCarriesOnWithinARunAndRepeatsAcrossRuns) {
    SynthesizeFrame();
    const std::vector<float> first(NoiseSamples, NoiseSamples + FrameSamples);
    SynthesizeFrame();
    EXPECT_FALSE(std::equal(first.begin(), first.end(), NoiseSamples));

    // A new run starts the noise source from zero whatever its data bits.
    NoiseGeneratorState = 0;
    SeedBitGenerator(999);
    SynthesizeFrame();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), NoiseSamples));
}

bool SameFrame(const ChannelFrame& a, const ChannelFrame& b) {
    return std::equal(std::begin(a.Waveform), std::end(a.Waveform), b.Waveform) &&
           std::equal(std::begin(a.NoiseSamples), std::end(a.NoiseSamples), b.NoiseSamples) &&
           std::equal(std::begin(a.InputBits), std::end(a.InputBits), b.InputBits) &&
           std::equal(std::begin(a.PrecodedBits), std::end(a.PrecodedBits), b.PrecodedBits) &&
           a.BitGeneratorState == b.BitGeneratorState &&
           a.NoiseGeneratorState == b.NoiseGeneratorState && a.FrameNumber == b.FrameNumber &&
           a.FaultShift == b.FaultShift;
}

// The eye diagram makes frames on a thread of its own: its frame and
// generators must be its own, and the same arithmetic as the scope's.
TEST_F(Frame, AFrameOfItsOwnIsTheScopesArithmeticAndLeavesTheScopesStateAlone) {
    for (ChannelFault fault :
         {ChannelFault::Clean, ChannelFault::ThermalAsperity, ChannelFault::Lorentzian}) {
        FrameFault = fault;
        SeedBitGenerator(31);
        NoiseGeneratorState = 5;
        FrameNumber = 2;
        ChannelFrame own{};
        own.BitGeneratorState = BitGeneratorState;
        own.NoiseGeneratorState = NoiseGeneratorState;
        own.FrameNumber = FrameNumber;
        const ChannelFrame before = ScopeFrame;

        float pulses[FrameSamples];
        BuildPulseTable(pulses);
        SynthesizeFrame(own, pulses, NoiseSigma, fault);
        EXPECT_TRUE(SameFrame(ScopeFrame, before));
        EXPECT_FALSE(SameFrame(own, before));

        SynthesizeFrame();
        EXPECT_TRUE(SameFrame(own, ScopeFrame));
    }
    FrameFault = ChannelFault::Clean;
}

// ---------------------------------------------------------------------------
// The first screen

TEST_F(Frame, DrawsTheFirstScreenAndResetsTheCursors) {
    // Leave something of an older frame in the bitmap and the cursors.
    HLine(Trace(), 0, 5, 511, ColourRed);
    SampleCursor = 77;
    BitCursor = 3;
    WindowCenter = -40;

    BuildFrame(Trace());

    EXPECT_EQ(SampleCursor, 511);
    EXPECT_EQ(BitCursor, 47);
    EXPECT_EQ(WindowCenter, 0);
    for (int x = 0; x < TraceWidth; ++x) {
        const int sampleRow = static_cast<int>(Waveform[x] + 160.0f);
        const bool dash = (x & 8) != 0;
        for (int y = 0; y < TraceHeight; ++y) {
            int expected = 0;
            if (y == sampleRow) expected = ColourCyan;
            if (y == 160 || ((y == 60 || y == 260) && dash)) expected = ColourGreen;
            ASSERT_EQ(Trace()[y][x], expected) << "column " << x << " row " << y;
        }
    }
}

TEST_F(Frame, DashesStartAtColumnEight) {
    NoiseSigma = 0.0;
    BuildFrame(Trace());
    for (int row : {60, 260}) {
        for (int x = 0; x < 8; ++x) EXPECT_NE(Trace()[row][x], ColourGreen) << row << "," << x;
        for (int x = 8; x < 16; ++x) EXPECT_EQ(Trace()[row][x], ColourGreen) << row << "," << x;
        EXPECT_EQ(Trace()[row][511], ColourGreen);
    }
}

TEST_F(Frame, MakingAFrameAllocatesNothing) {
    BuildFrame(Trace());  // warm up anything lazily set up by the runtime
    const long before = allocations.load();
    for (int i = 0; i < 3; ++i) BuildFrame(Trace());
    EXPECT_EQ(allocations.load(), before);
}

TEST_F(Frame, MakingAFrameWithAFaultAllocatesNothing) {
    const ChannelFault faults[] = {ChannelFault::DcOffset, ChannelFault::BaselineWander,
                                   ChannelFault::ThermalAsperity, ChannelFault::SamplingPhase};
    FrameFault = faults[0];
    BuildFrame(Trace());  // warm up: the faults' tables are made on first use
    const long before = allocations.load();
    for (ChannelFault fault : faults) {
        FrameFault = fault;
        BuildFrame(Trace());
    }
    FrameFault = ChannelFault::Clean;
    EXPECT_EQ(allocations.load(), before);
}

}  // namespace
