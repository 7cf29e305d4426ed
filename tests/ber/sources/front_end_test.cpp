// The front end before the sampler: the ideal low-pass's closed form against
// a numerical integral of its spectrum, the Butterworth pulse against the
// spectra it is made from, and the noise a Butterworth filter colours
// against the autocorrelation of its power response.
#include "ber/noise/gaussian.h"
#include "ber/sources/lorentzian_channel.h"
#include "channel/equaliser.h"
#include "channel/front_end.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

// Simpson's rule over [a, b] in n (even) steps.
template <typename F>
double Simpson(F f, double a, double b, int n) {
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * f(a + i * h);
    return sum * h / 3;
}

// The Lorentzian transition's spectrum, A pi a exp(-2 pi a |f|), a = D / 2.
double LorentzianSpectrum(double density, double f) {
    const double a = density / 2;
    return 100 * Pi * a * std::exp(-2 * Pi * a * std::abs(f));
}

// The ideal low-pass's response is the inverse transform of the spectrum
// cut at half the bit rate: 2 times the integral over 0 ... 1/2 of the
// spectrum times cos(2 pi f t).
TEST(LowPassTransition, IsTheInverseTransformOfTheSpectrumCutAtHalfTheBitRate) {
    for (double density : {0.5, 1.0, 2.0, 3.5}) {
        for (double t : {0.0, 0.5, -1.3, 2.7, 10.5, -31.5}) {
            const double numeric = 2 * Simpson([&](double f) { return LorentzianSpectrum(density, f) * std::cos(2 * Pi * f * t); },
                                               0.0, 0.5, 4000);
            EXPECT_NEAR(LowPassTransitionResponse(density, t), numeric, 1e-9 * 100)
                << "D = " << density << ", t = " << t;
        }
        // Less of the pulse's peak passes where more of its spectrum lies
        // beyond half the bit rate.
        EXPECT_LT(LowPassTransitionResponse(density, 0), 100) << density;
    }
}

// Far from the transition the low-pass changes the pulse little between the
// bit instants' halves, but at them its sinc tail alternates and falls as
// 1/t: 2 A a exp(-pi a) / t between neighbours, what the channel cuts.
TEST(LowPassTransition, AtTheHalfBitsItsTailAlternatesAndFallsAsOneOverT) {
    const double density = 2, a = 1;
    // The Lorentzian's own step, 2 A a^2 / m^3, adds under 0.13 / m here.
    for (int m : {40, 80, 160}) {
        const double step = LowPassTransitionResponse(density, m + 0.5) - LowPassTransitionResponse(density, m - 0.5);
        EXPECT_NEAR(std::abs(step) * m, 200 * a * std::exp(-Pi * a), 0.15) << m;
    }
}

double ButterworthPower(int order, double cutoff, double f) { return 1 / (1 + std::pow(std::abs(f) / cutoff, 2 * order)); }

struct ButterworthCase {
    double density;
    int order;
    double cutoff;
};

class ButterworthPulse : public testing::TestWithParam<ButterworthCase> {};

// The filtered pulse has the Lorentzian's area (the filter passes DC
// whole), its energy is that of the product of the spectra (Parseval), and
// its peak lies at t = 0, where the sampler is placed.
TEST_P(ButterworthPulse, KeepsTheAreaHasTheSpectraEnergyAndPeaksAtZero) {
    const ButterworthCase c = GetParam();
    const TransitionPulse g(c.density, {FrontEndKind::Butterworth, c.order, c.cutoff});
    constexpr double Step = 1.0 / 128;
    double area = 0, energy = 0;
    for (double t = -400; t <= 400; t += Step) {
        area += Step * g(t);
        energy += Step * g(t) * g(t);
    }
    const double a = c.density / 2;
    // The area beyond +-400 of A a^2 / t^2 is 2 A a^2 / 400.
    EXPECT_NEAR(area + 2 * 100 * a * a / 400, 100 * Pi * a, 1e-3 * 100 * Pi * a);
    const double spectral = 2 * Simpson([&](double f) {
        const double s = LorentzianSpectrum(c.density, f);
        return s * s * ButterworthPower(c.order, c.cutoff, f);
    }, 0.0, 40.0, 400000);
    EXPECT_NEAR(energy, spectral, 1e-4 * spectral);
    EXPECT_GT(g(0), g(-1.0 / 32));
    EXPECT_GT(g(0), g(1.0 / 32));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(FrontEnd, ButterworthPulse, testing::Values(
    ButterworthCase{2.0, 4, 0.45},
    ButterworthCase{1.0, 2, 0.6},
    ButterworthCase{3.0, 7, 0.3}),
    [](const auto& info) {
        return "D" + std::to_string(static_cast<int>(10 * info.param.density)) + "Order" +
               std::to_string(info.param.order);
    });
// clang-format on

// The sampled noise after a Butterworth filter of order 4, cut-off 0.45 of
// the bit rate, has the autocorrelation sigma^2 rho[k], rho[k] the integral
// over all f of |H(f)|^2 cos(2 pi f k): rho[0] = 2 Fc (pi / 2N) / sin(pi / 2N)
// in closed form. Measured on 2^18 samples of a channel with no transitions
// and an equaliser that passes its input.
TEST(ButterworthNoise, HasTheAutocorrelationOfTheFiltersPowerResponse) {
    const FrontEnd butterworth{FrontEndKind::Butterworth, 4, 0.45};
    const ReadChannel channel{.Model = ChannelModel::Lorentzian, .Filter = butterworth, .Density = 2};
    Equaliser pass;
    pass.Taps = {1.0};
    LorentzianChannel stages(channel, pass, 0.0);
    constexpr int Samples = 1 << 18;
    const std::vector<std::uint8_t> precoded(Samples + LorentzianReach, 0);
    const RandomKey key = PointKey(5, 20.0);
    stages.StartBlock(key, 0, precoded);
    std::vector<float> noise(Samples), out(Samples);
    for (int chunk = 0; chunk < Samples / NoiseChunk; ++chunk) {
        GaussianChunk(key, 0, static_cast<std::uint32_t>(chunk), 1.0f, noise.data() + chunk * NoiseChunk);
    }
    stages.Samples(precoded, 0, noise, out);

    const double n = Pi / (2 * 4);
    EXPECT_NEAR(ButterworthPower(4, 0.45, 0) * 2 * 0.45 * n / std::sin(n),
                2 * Simpson([](double f) { return ButterworthPower(4, 0.45, f); }, 0.0, 60.0, 600000), 1e-6)
        << "the closed form and the integral agree";
    constexpr int Skip = 64;  // the colouring filter starts the block from silence
    for (int lag = 0; lag <= 4; ++lag) {
        double sum = 0;
        for (int i = Skip; i + lag < Samples; ++i) sum += double(out[i]) * out[i + lag];
        const double measured = sum / (Samples - Skip - lag);
        const double theory =
            2 * Simpson([&](double f) { return ButterworthPower(4, 0.45, f) * std::cos(2 * Pi * f * lag); }, 0.0, 60.0,
                        600000);
        EXPECT_NEAR(measured, theory, 0.015) << "lag " << lag;
    }
}

// White noise for the low-pass and for no filter: the colouring is empty
// and the correlation a lone 1.
TEST(FrontEndNoise, StaysWhiteWithoutAButterworthFilter) {
    for (const FrontEnd f : {FrontEnd{FrontEndKind::None}, FrontEnd{FrontEndKind::IdealLowPass}}) {
        EXPECT_TRUE(FrontEndNoiseColouring(f).empty());
        EXPECT_EQ(FrontEndNoiseCorrelation(f, 3), (std::vector<double>{1, 0, 0}));
    }
}

// The command line's spellings read back as they are written.
TEST(FrontEndName, ReadsBackAsItIsWritten) {
    for (const char* name : {"none", "lowpass", "butterworth:4:0.45", "butterworth:1:1", "butterworth:10:0.2"}) {
        const std::optional<FrontEnd> f = ParseFrontEnd(name);
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(FrontEndName(*f), name);
    }
    for (const char* bad : {"", "Lowpass", "butterworth", "butterworth:4", "butterworth:4:", "butterworth::0.45",
                            "butterworth:11:0.45", "butterworth:4:0.1", "butterworth:4:0.45:1", "butterworth:4:inf"}) {
        std::string why;
        EXPECT_FALSE(ParseFrontEnd(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

}  // namespace
