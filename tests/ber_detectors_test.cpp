// The detectors on hand-made streams, and the error counter.
#include "ber/detectors.h"
#include "ber/error_counter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A noiseless PR4 stream of random data bits: the data and the samples.
struct Stream {
    explicit Stream(int n, unsigned seed = 1) : data(n), samples(n) {
        std::mt19937 random(seed);
        int c1 = 0, c2 = 0;
        for (int k = 0; k < n; ++k) {
            data[k] = random() & 1;
            // Taking the bit two back into the XOR makes c differ from c2 exactly when the data
            // bit is 1, so a 1 gives a sample of +100 or -100 and a 0 gives 0. Data 1, 1, 1 from
            // the zero start gives c = 1, 1, 0 and samples 100, 100, -100.
            const int c = data[k] ^ c2;
            samples[k] = 100.0f * (c - c2);
            // c2 must take c1 before c1 is overwritten, or both would hold the newest bit.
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
    // The span must be positive for the loop to advance. The last one may be short: 5000 samples
    // in spans of 64 end with one of 8.
    for (std::size_t start = 0; start < samples.size(); start += span) {
        const std::size_t n = std::min<std::size_t>(span, samples.size() - start);
        detector.Decide({samples.data() + start, n}, out.data() + start);
    }
    // Decisions trail the samples by the latency, so the first slots hold no bit of the stream.
    // Dropping them puts bit 0 at index 0; the stream must be at least as long as the latency.
    const int latency = detector.Latency();
    return {out.begin() + latency, out.end()};
}

int Errors(const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& decided) {
    int errors = 0;
    // Bounded by the decisions, since a detector with latency leaves the last sent bits undecided.
    for (std::size_t k = 0; k < decided.size(); ++k) errors += sent[k] != decided[k];
    return errors;
}

TEST(Detectors, DecideANoiselessStreamWithoutErrorInAnySpans) {
    const Stream stream(5000);
    for (int span : {1, 7, 64, 5000}) {
        SlidingWindowDetector sliding;
        ThresholdDetector threshold;
        EXPECT_EQ(Errors(stream.data, Decide(sliding, stream.samples, span)), 0) << span;
        EXPECT_EQ(Errors(stream.data, Decide(threshold, stream.samples, span)), 0) << span;
        for (int delay : {0, 1, 2, 31, 32, ViterbiDetector::MaxDelay}) {
            ViterbiDetector viterbi(delay);
            const std::vector<std::uint8_t> decided = Decide(viterbi, stream.samples, span);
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
        // Eligible samples lie at least ten apart, from 40 to 350. How many are at level 0 depends
        // on the random data, hence the minimum asserted below.
        if (stream.samples[k] == 0.0f && k % 10 == 0) {
            stream.samples[k] = 60.0f;
            ++spikes;
        }
    }
    ASSERT_GT(spikes, 5);
    ThresholdDetector threshold;
    ViterbiDetector viterbi;
    EXPECT_EQ(Errors(stream.data, Decide(threshold, stream.samples, 400)), spikes);
    // A path with +100 at a spike must miss another sample by 100: a squared distance of 40^2 +
    // 100^2 = 11600, against 60^2 = 3600 for the true path.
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
        // Compares the decisions themselves, not error counts, because this noise can cause errors
        // that both runs must share.
        EXPECT_EQ(Decide(*whole, stream.samples, 3000), Decide(*cut, stream.samples, 101))
            << DetectorName(kind);
    }
}

TEST(Detectors, ResetStartsANewStream) {
    const Stream first(300, 5), second(300, 6);
    ViterbiDetector used, fresh;
    // The decisions are discarded; this run only leaves history in the detector for Reset to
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
    std::vector<int> errorsAt;
    std::uint64_t errors, events;
};

class ErrorCounter : public testing::TestWithParam<CountCase> {};

// An error joins the event of the error before it when at most 8 bits separate them, however long
// the chain grows. In Mixed the gaps are 2, 15, 9 and 71, so only 3 and 5 join, giving 4 events.
TEST_P(ErrorCounter, GroupsErrorsCloseTogetherIntoEvents) {
    const CountCase c = GetParam();
    // 203 is 3 x 64 + 11, so the errors of RaggedEnd fall in the part beyond the last full 64
    // bits.
    std::vector<std::uint8_t> sent(203, 0), decided(203, 0);
    std::mt19937 random(8);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = decided[i] = random() & 1;
    // Flipping with XOR means a position listed twice would cancel out.
    for (int at : c.errorsAt) decided[at] ^= 1;
    const ErrorTally tally = CountErrors(sent, decided);
    EXPECT_EQ(tally.Errors, c.errors);
    EXPECT_EQ(tally.Events, c.events);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Tally, ErrorCounter, testing::Values(
    CountCase{"None",                   {},                    0, 0},
    CountCase{"One",                    {0},                   1, 1},
    CountCase{"EightApartIsOneEvent",   {10, 18},              2, 1},
    CountCase{"NineApartIsTwoEvents",   {10, 19},              2, 2},
    CountCase{"AChainAcrossWords",      {5, 12, 19, 26, 33},   5, 1},
    CountCase{"RaggedEnd",              {199, 202},            2, 1},
    CountCase{"Mixed",                  {3, 5, 20, 29, 100},   5, 4}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
