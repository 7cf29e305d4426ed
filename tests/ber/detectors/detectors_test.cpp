// The detectors on hand-made streams, and the error counter.
#include "ber/counting/error_counter.h"
#include "ber/detectors/detectors.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A noiseless PR4 stream of random data bits: the data and the samples.
struct Stream {
    // Precodes as it goes: c[k] = data[k] ^ c[k - 2], and the sample is 100 (c[k] - c[k - 2]), so
    // a 1 gives +100 or -100 and a 0 gives 0. Data 1, 1, 0, 1 makes c = 1, 1, 1, 0 and samples
    // 100, 100, 0, -100. The same n and seed give the same stream.
    explicit Stream(int n, unsigned seed = 1) : data(n), samples(n) {
        std::mt19937 random(seed);
        int c1 = 0, c2 = 0;
        for (int k = 0; k < n; ++k) {
            data[k] = random() & 1;
            const int c = data[k] ^ c2;
            samples[k] = 100.0f * (c - c2);
            // c2 must take the old c1 before c1 takes the new bit; the other way round, c2 would
            // hold c[k - 1] at the next step.
            c2 = c1;
            c1 = c;
        }
    }
    std::vector<std::uint8_t> data;
    std::vector<float> samples;
};

// Runs a detector over the stream in spans of `span` samples and returns its
// decision for every bit it has decided.
std::vector<std::uint8_t> Decide(Detector& detector, const std::vector<float>& samples, int span) {
    std::vector<std::uint8_t> out(samples.size());
    for (std::size_t start = 0; start < samples.size(); start += span) {
        // The last span is cut to what is left: 5000 samples in spans of 7 end with one of 2.
        const std::size_t n = std::min<std::size_t>(span, samples.size() - start);
        detector.Decide({samples.data() + start, n}, out.data() + start);
    }
    const int latency = detector.Latency();
    // The decision written at k is for bit k - latency, so dropping the first outputs lines
    // element 0 up with bit 0. The last bits of the stream, as many as the latency, stay
    // undecided.
    return {out.begin() + latency, out.end()};
}

int Errors(const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& decided) {
    int errors = 0;
    // Runs over the decided bits only, as latency makes them fewer than the bits sent; sent must
    // be at least as long.
    for (std::size_t k = 0; k < decided.size(); ++k) errors += sent[k] != decided[k];
    return errors;
}

TEST(Detectors, DecideANoiselessStreamWithoutErrorInAnySpans) {
    const Stream stream(5000);
    for (int span : {1, 7, 64, 5000}) {
        // New detectors for each span, so that no state carries over from the run before.
        SlidingWindowDetector sliding;
        ThresholdDetector threshold;
        EXPECT_EQ(Errors(stream.data, Decide(sliding, stream.samples, span)), 0) << span;
        EXPECT_EQ(Errors(stream.data, Decide(threshold, stream.samples, span)), 0) << span;
        for (int delay : {0, 1, 2, 31, 32, ViterbiDetector::MaxDelay}) {
            ViterbiDetector viterbi(delay);
            const std::vector<std::uint8_t> decided = Decide(viterbi, stream.samples, span);
            // Pins the latency to the delay asked for: at delay 32, 4968 of the 5000 bits are
            // decided.
            EXPECT_EQ(decided.size(), stream.data.size() - delay);
            EXPECT_EQ(Errors(stream.data, decided), 0) << "span " << span << " delay " << delay;
        }
    }
}

TEST(Detectors, ViterbiCorrectsASpikeThatFoolsTheThreshold) {
    Stream stream(400, 3);
    // A spike of +60 on every tenth level-0 sample after the start: each
    // fools the threshold, and none can be a +100 that the trellis allows.
    int spikes = 0;
    for (int k = 40; k < 360; ++k) {
        // The candidates are 40, 50 and so on to 350, 32 in all. Comparing with exactly 0 works
        // because the stream has no noise.
        if (stream.samples[k] == 0.0f && k % 10 == 0) {
            stream.samples[k] = 60.0f;
            ++spikes;
        }
    }
    ASSERT_GT(spikes, 5);
    ThresholdDetector threshold;
    ViterbiDetector viterbi;
    EXPECT_EQ(Errors(stream.data, Decide(threshold, stream.samples, 400)), spikes);
    EXPECT_EQ(Errors(stream.data, Decide(viterbi, stream.samples, 400)), 0);
}

TEST(Detectors, ASpanCutAnywhereDecidesAsTheWholeStream) {
    // Noisy samples, so that the detectors' state matters.
    Stream stream(3000, 9);
    std::mt19937 random(4);
    std::normal_distribution<float> noise(0.0f, 25.0f);
    for (float& s : stream.samples) s += noise(random);
    for (DetectorKind kind : AllDetectors) {
        const auto whole = MakeDetector(kind, 33);
        const auto cut = MakeDetector(kind, 33);
        // The two runs are compared with each other, not with the data, since at this noise a
        // detector may err. Spans of 101 end with one of 71.
        EXPECT_EQ(Decide(*whole, stream.samples, 3000), Decide(*cut, stream.samples, 101))
            << DetectorName(kind);
    }
}

TEST(Detectors, ResetStartsANewStream) {
    const Stream first(300, 5), second(300, 6);
    ViterbiDetector used, fresh;
    // The decisions are dropped: the call only leaves the first stream's state behind for Reset to
    // clear.
    Decide(used, first.samples, 300);
    used.Reset();
    EXPECT_EQ(Decide(used, second.samples, 300), Decide(fresh, second.samples, 300));
}

TEST(Detectors, TheViterbiDelayIsBounded) {
    EXPECT_THROW(ViterbiDetector(-1), std::invalid_argument);
    EXPECT_THROW(ViterbiDetector(ViterbiDetector::MaxDelay + 1), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// The error counter

struct CountCase {
    const char* name;
    // Positions to flip, each below 203 and listed once, since a second flip would undo the first.
    std::vector<int> errorsAt;
    std::uint64_t errors, events;
};

class ErrorCounter : public testing::TestWithParam<CountCase> {};

// An error at most 16 bits after the one before it joins its event; the distance runs from the
// last error, not from the event's first. In Mixed, 3, 5, 20 and 29 are one event and 100 and 160
// one each: 6 errors, 3 events.
TEST_P(ErrorCounter, GroupsErrorsCloseTogetherIntoEvents) {
    const CountCase c = GetParam();
    // 203 is no multiple of 32 or 64, so the stream ends in a part of a word.
    std::vector<std::uint8_t> sent(203, 0), decided(203, 0);
    std::mt19937 random(8);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = decided[i] = random() & 1;
    for (int at : c.errorsAt) decided[at] ^= 1;
    const ErrorTally tally = CountErrors(sent, decided);
    EXPECT_EQ(tally.Errors, c.errors);
    EXPECT_EQ(tally.Events, c.events);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Tally, ErrorCounter, testing::Values(
    CountCase{"None",                        {},                      0, 0},
    CountCase{"One",                         {0},                     1, 1},
    CountCase{"SixteenApartIsOneEvent",      {10, 26},                2, 1},
    CountCase{"SeventeenApartIsTwoEvents",   {10, 27},                2, 2},
    CountCase{"AChainAcrossWords",           {5, 20, 35, 50, 65},     5, 1},
    CountCase{"RaggedEnd",                   {199, 202},              2, 1},
    CountCase{"Mixed",                       {3, 5, 20, 29, 100, 160}, 6, 3}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The spectrum of a stretch with events of every kind: a single error, the
// Viterbi detector's pair 2 bits apart and the longest kept whole, 16 bits
// apart, a short burst, and a long one of three errors, which has no
// pattern.
TEST(ErrorCounter, SortsEventsBySpanErrorsAndPattern) {
    std::vector<std::uint8_t> sent(600, 0), decided(600, 0);
    // Against zeros each 1 is an error. The events are 10; 100, 102; 200, 216; 300, 301, 303; 400,
    // 410, 420; and 599, with spans of 1, 3, 17, 4, 21 and 1, both ends counted. The last lies on
    // the final bit.
    for (int at : {10, 100, 102, 200, 216, 300, 301, 303, 400, 410, 420, 599}) decided[at] = 1;
    EventSpectrum spectrum;
    const ErrorTally tally = CountErrors(sent, decided, &spectrum);
    EXPECT_EQ(tally.Errors, 12u);
    EXPECT_EQ(tally.Events, 6u);
    EXPECT_EQ(spectrum.Events(), 6u);

    std::vector<std::pair<int, std::uint64_t>> spans, errors;
    for (int s = 1; s <= EventSpectrum::MaxSpan; ++s) {
        if (spectrum.BySpan[s - 1] != 0) spans.emplace_back(s, spectrum.BySpan[s - 1]);
    }
    for (int n = 1; n <= EventSpectrum::MaxErrors; ++n) {
        if (spectrum.ByErrors[n - 1] != 0) errors.emplace_back(n, spectrum.ByErrors[n - 1]);
    }
    using Counts = std::vector<std::pair<int, std::uint64_t>>;
    EXPECT_EQ(spans, (Counts{{1, 2}, {3, 1}, {4, 1}, {17, 1}, {21, 1}}));
    EXPECT_EQ(errors, (Counts{{1, 2}, {2, 2}, {3, 2}}));

    std::vector<std::pair<std::string, std::uint64_t>> patterns;
    for (const auto& [key, count] : spectrum.Patterns.Top(10)) patterns.emplace_back(PatternText(key), count);
    using Named = std::vector<std::pair<std::string, std::uint64_t>>;
    // Highest count first, and equal counts by rising key: 13 for 101, 27 for 1101, then 196609
    // for the pair 16 apart.
    EXPECT_EQ(patterns, (Named{{"1", 2}, {"101", 1}, {"1101", 1}, {"1" + std::string(15, '0') + "1", 1}}));
}

struct PatternCase {
    const char* text;
    // Bit i is set where the bit i places after the first error is wrong, and one more 1 above the
    // last error marks the end. 1011 has errors at 0, 2 and 3 and its marker at bit 4: 0b11101,
    // span 4, errors 3.
    PatternKey key;
    int span, errors;
};

class Patterns : public testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, ReadFirstErrorFirst) {
    const PatternCase c = GetParam();
    EXPECT_EQ(PatternText(c.key), c.text);
    EXPECT_EQ(PatternSpan(c.key), c.span);
    EXPECT_EQ(PatternErrors(c.key), c.errors);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ErrorCounter, Patterns, testing::Values(
    PatternCase{"1",     0b11,      1, 1},
    PatternCase{"11",    0b111,     2, 2},
    PatternCase{"101",   0b1101,    3, 2},
    PatternCase{"1001",  0b11001,   4, 2},
    PatternCase{"1011",  0b11101,   4, 3},   // the second error is bit 2 from the first
    PatternCase{"10001", 0b110001,  5, 2}),
    [](const auto& info) { return std::string("P") + info.param.text; });
// clang-format on

}  // namespace
