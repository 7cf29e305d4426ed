// The noise-predictive detectors: their predictors against noise of known
// colour, the detector against the target's Viterbi detector where there is
// nothing to predict, and the engine's counts against what prediction is
// for: coloured noise behind an equaliser, and jitter that depends on the
// data.
#include "ber/detectors/npml.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/engine/engine.h"
#include "ber/run/point.h"
#include "ber/sources/target_channel.h"
#include "channel/noise_predictor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Noise of a known autoregressive colour, n[k] = 0.6 n[k - 1] - 0.3 n[k - 2]
// + w[k], w white of variance 4: the predictor of order 2 is those taps and
// leaves w; of order 4, two more taps of 0.
TEST(NoisePredictor, YuleWalkerFindsTheColourOfTheNoise) {
    std::mt19937 random(5);
    std::normal_distribution<float> white(0, 2);
    std::vector<float> noise(200000);
    for (std::size_t k = 0; k < noise.size(); ++k) {
        noise[k] = white(random) + (k >= 1 ? 0.6f * noise[k - 1] : 0) - (k >= 2 ? 0.3f * noise[k - 2] : 0);
    }
    const std::vector<std::uint8_t> bits(noise.size(), 0);
    for (int order : {2, 4}) {
        PredictorTraining training(order);
        training.Add(noise, bits);
        const NoisePredictor p = training.Plain();
        ASSERT_EQ(p.Order, order);
        ASSERT_EQ(p.Filters.size(), 1u);
        const std::vector<double> want = order == 2 ? std::vector<double>{0.6, -0.3} : std::vector<double>{0.6, -0.3, 0, 0};
        for (int i = 0; i < order; ++i) EXPECT_NEAR(p.Filters[0].Taps[i], want[i], 0.02) << "order " << order << ", tap " << i;
        EXPECT_NEAR(p.Filters[0].ErrorVariance, 4, 0.1);
        // The coloured noise's, 4 (1 + 0.3) / ((1 - 0.3) ((1 + 0.3)^2 - 0.6^2)).
        EXPECT_NEAR(p.NoiseVariance, 5.585, 0.15);
    }
}

// Noise whose mean, spread and colour follow the written bits: where c[k]
// differs from c[k - 1] (a transition just before the sample) the noise is
// offset by 5 and three times as wide, and follows the sample before it by
// 0.5; elsewhere white. Each pattern's predictor finds its own.
TEST(NoisePredictor, DataDependentFindsEachPatternsMeanSpreadAndColour) {
    std::mt19937 random(9);
    std::normal_distribution<float> white(0, 1);
    std::bernoulli_distribution coin(0.5);
    std::vector<std::uint8_t> bits(240000);
    std::vector<float> noise(bits.size());
    for (std::size_t k = 0; k < bits.size(); ++k) {
        bits[k] = coin(random);
        const bool transition = k >= 1 && bits[k] != bits[k - 1];
        noise[k] = transition ? 5 + 3 * white(random) + (k >= 1 ? 0.5f * noise[k - 1] : 0) : white(random);
    }
    PredictorTraining training(2);
    training.Add(noise, bits);
    const NoisePredictor p = training.DataDependent();
    ASSERT_TRUE(p.DataDependent);
    ASSERT_EQ(p.Filters.size(), static_cast<std::size_t>(PredictorPatterns));
    for (int pattern = 0; pattern < PredictorPatterns; ++pattern) {
        const bool transition = (pattern & 1) != ((pattern >> 1) & 1);
        const PredictorFilter& f = p.For(pattern);
        EXPECT_NEAR(f.Mean, transition ? 5 : 0, 0.1) << pattern;
        EXPECT_NEAR(f.ErrorVariance, transition ? 9 : 1, transition ? 0.3 : 0.04) << pattern;
        EXPECT_NEAR(f.Taps[0], transition ? 0.5 : 0, 0.02) << pattern;
        EXPECT_NEAR(f.Taps[1], 0, 0.02) << pattern;
    }
}

TEST(NoisePredictor, RefusesAnOrderOutsideOneToFour) {
    EXPECT_THROW(PredictorTraining(0), std::invalid_argument);
    EXPECT_THROW(PredictorTraining(5), std::invalid_argument);
}

// Without a predictor the metric is the target's plain one: decision for
// decision the target's Viterbi detector, on EPR4's noisy levels cut into
// uneven spans.
TEST(NpmlDetector, WithoutPredictionDecidesAsTheTargetsViterbiDetector) {
    const Target target = Epr4Target();
    std::mt19937 random(3);
    std::vector<std::uint8_t> data(20480), written(data.size());
    for (auto& b : data) b = random() & 1u;
    PrecodeFor(target, data, written);
    std::vector<float> samples(data.size());
    TargetLevels(target, written, 0, samples);
    std::normal_distribution<float> noise(0, 45);
    for (float& y : samples) y += noise(random);

    NpmlDetector npml(target, 41, NoisePredictor{});
    TargetViterbiDetector viterbi(target, 41);
    std::vector<std::uint8_t> a(samples.size()), b(samples.size());
    for (std::size_t start = 0, span = 1; start < samples.size(); start += span, span = span * 3 % 1000 + 1) {
        const std::size_t n = std::min(span, samples.size() - start);
        npml.Decide(std::span(samples).subspan(start, n), a.data() + start);
    }
    // The Viterbi detector decides two words at a time, tracing back 41 to
    // 104 steps from their end; NPML reads its best survivor 41 steps back
    // at every step. Where the paths have merged by then, which at this
    // noise is everywhere, both read the same path.
    constexpr std::size_t Trace = TargetViterbiDetector::TraceBits;
    for (std::size_t start = 0, traces = 1; start < samples.size(); start += traces * Trace, traces = traces * 3 % 31 + 1) {
        const std::size_t n = std::min(traces * Trace, samples.size() - start);
        viterbi.Decide(std::span(samples).subspan(start, n), b.data() + start);
    }
    EXPECT_EQ(a, b);
    int wrong = 0;
    for (std::size_t k = 41; k < data.size(); ++k) wrong += a[k] != data[k - 41];
    EXPECT_GT(wrong, 20);  // noisy enough for the comparison to mean something
}

EngineSettings Lorentzian(double density, double jitter, std::array<bool, DetectorKinds> detectors) {
    EngineSettings s;
    s.Channel = {.Model = ChannelModel::Lorentzian, .Density = density, .EqualiserTaps = 11, .Jitter = jitter};
    s.Detectors = detectors;
    s.Threads = 1;
    return s;
}

const ErrorTally& Tally(const PointResult& r, DetectorKind kind) { return r.Tallies[static_cast<int>(kind)]; }

RateInterval Interval(const PointResult& r, DetectorKind kind) {
    const ErrorTally& t = Tally(r, kind);
    return ErrorRateInterval(r.Bits, t.Errors, t.Events);
}

// On the ideal PR4 channel the noise is white: nothing to predict, so the
// taps come out near 0 and NPML errs as the Viterbi detector does, on the
// same samples.
TEST(Npml, OnTheIdealChannelPredictsNothingAndErrsAsViterbi) {
    EngineSettings s;
    s.Detectors = {false, false, true, true, false};
    s.PredictorOrder = 4;
    s.Threads = 1;
    s.TargetErrors = 300;
    Engine engine(s);
    const PointResult r = RunPoint(engine, 14);
    ASSERT_EQ(r.Npml.Order, 4);
    EXPECT_GE(r.Npml.TrainingBits, 262000u);
    for (double tap : r.Npml.Filters[0].Taps) EXPECT_NEAR(tap, 0, 0.02);
    const RateInterval viterbi = Interval(r, DetectorKind::Viterbi), npml = Interval(r, DetectorKind::Npml);
    const double npmlRate = static_cast<double>(Tally(r, DetectorKind::Npml).Errors) / static_cast<double>(r.Bits);
    const double viterbiRate = static_cast<double>(Tally(r, DetectorKind::Viterbi).Errors) / static_cast<double>(r.Bits);
    EXPECT_GT(npmlRate, viterbi.Low);
    EXPECT_LT(npmlRate, viterbi.High);
    EXPECT_GT(viterbiRate, npml.Low);
    EXPECT_LT(viterbiRate, npml.High);
}

// Behind the PR4 equaliser at density 3 the noise is strongly coloured:
// NPML of order 2 one dB below errs less than the Viterbi detector (at
// about 3e-3 there), the intervals apart. (Measured at 1e-5, NPML needs
// about 2 dB less.)
TEST(Npml, BehindThePr4EqualiserAtDensity3GainsMoreThanADecibel) {
    EngineSettings s = Lorentzian(3, 0, {false, false, true, true, false});
    s.TargetErrors = 200;
    Engine engine(s);
    const PointResult viterbi = RunPoint(engine, 24);
    const PointResult npml = RunPoint(engine, 23);
    ASSERT_EQ(npml.Npml.Order, 2);
    // The taps of such noise, which the equaliser pushed to high frequencies,
    // are negative.
    EXPECT_LT(npml.Npml.Filters[0].Taps[0], -0.3);
    EXPECT_LT(npml.Npml.Filters[0].ErrorVariance, 0.7 * npml.Npml.NoiseVariance);
    EXPECT_LT(Interval(npml, DetectorKind::Npml).High, Interval(viterbi, DetectorKind::Viterbi).Low);
}

// Where the noise depends on the data, the data-dependent predictors pay:
// with jitter of 0.1 bit at density 2.5, on the same samples, DD-NPML errs
// about 0.6 times as often as NPML of the same order at 24 dB, the
// intervals apart, and its predictors find the transitions' wider noise.
// (At 0.05 bit the gain is smaller and shows at lower rates: see the README.)
TEST(Npml, DataDependentPredictionGainsUnderJitter) {
    EngineSettings s = Lorentzian(2.5, 0.1, {false, false, false, true, true});
    s.MaxBits = 3 * BlockBits;
    s.TargetErrors = ~0ull;
    Engine engine(s);
    const PointResult r = RunPoint(engine, 24);
    ASSERT_EQ(r.DdNpml.Filters.size(), static_cast<std::size_t>(PredictorPatterns));
    // A transition between the sample's cell and the one before: 0b001 and
    // 0b010 against 0b000.
    EXPECT_GT(r.DdNpml.For(1).ErrorVariance, 1.1 * r.DdNpml.For(0).ErrorVariance);
    EXPECT_GT(r.DdNpml.For(2).ErrorVariance, 1.1 * r.DdNpml.For(0).ErrorVariance);
    EXPECT_LT(Interval(r, DetectorKind::DdNpml).High, Interval(r, DetectorKind::Npml).Low);
}

TEST(Npml, EngineRefusesWhatItCannotMeasure) {
    EngineSettings s;
    s.Detectors = {false, false, false, true, false};
    s.Method = SamplingMethod::Importance;
    s.Precision = 0.1;
    EXPECT_NE(CheckSettings(s).find("importance sampling does not measure the noise-predictive"), std::string::npos);
    s.Method = SamplingMethod::MonteCarlo;
    s.ViterbiDelay = 64;
    EXPECT_NE(CheckSettings(s).find("delay"), std::string::npos);
    s.ViterbiDelay = 32;
    s.PredictorOrder = 5;
    EXPECT_NE(CheckSettings(s).find("order"), std::string::npos);
    s.PredictorOrder = 4;
    EXPECT_EQ(CheckSettings(s), "");
}

}  // namespace
