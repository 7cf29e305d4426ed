// The detectors. Each takes a stream of samples a span at a time, writes its
// decided data bits, and keeps its state from one call to the next, so that
// a stream cut into spans decides as the whole stream would.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

// Npml and DdNpml are the noise-predictive Viterbi detectors, plain and
// data-dependent (npml.h), on the same target as the Viterbi detector.
enum class DetectorKind { SlidingWindow, Threshold, Viterbi, Npml, DdNpml };
inline constexpr int DetectorKinds = 5;
inline constexpr DetectorKind AllDetectors[] = {DetectorKind::SlidingWindow, DetectorKind::Threshold,
                                                DetectorKind::Viterbi, DetectorKind::Npml, DetectorKind::DdNpml};
// The detectors a run takes unless told: the three of every earlier version.
inline constexpr std::array<bool, DetectorKinds> DefaultDetectors{true, true, true, false, false};

// The names the command line and the result files use: "sliding",
// "threshold", "viterbi", "npml", "ddnpml".
std::string_view DetectorName(DetectorKind kind);
// The names people read: "sliding window", "fixed threshold", "Viterbi",
// "NPML", "DD-NPML".
std::string_view DetectorTitle(DetectorKind kind);
// The noise-predictive detectors, which need a predictor trained for the
// point.
inline constexpr bool NoisePredictive(DetectorKind kind) {
    return kind == DetectorKind::Npml || kind == DetectorKind::DdNpml;
}

class Detector {
public:
    virtual ~Detector() = default;

    // Decides the samples that continue the stream: out[i] is the decided data
    // bit (0 or 1) of the sample Latency() before samples[i]. Until the stream
    // is Latency() samples old, those outputs mean nothing.
    virtual void Decide(std::span<const float> samples, std::uint8_t* out) = 0;

    // How many samples a decision lags behind the sample that completes it.
    virtual int Latency() const { return 0; }

    // Back to the state of a new stream.
    virtual void Reset() = 0;
};

// The scope's sliding window: each sample, truncated toward zero, decides
// against the window's centre, which then follows the sample if it fell
// outside the window. The centre starts at 0.
class SlidingWindowDetector final : public Detector {
public:
    void Decide(std::span<const float> samples, std::uint8_t* out) override;
    void Reset() override { center_ = 0; }
    int Center() const { return center_; }

private:
    int center_ = 0;
};

// A fixed threshold: 1 when the truncated sample lies 50 or more from zero.
class ThresholdDetector final : public Detector {
public:
    void Decide(std::span<const float> samples, std::uint8_t* out) override;
    void Reset() override {}
};

// Maximum-likelihood sequence detection on the 1 - D^2 trellis, as two
// interleaved two-state trellises of 1 - D (the even and the odd samples),
// against the noise-free levels -100, 0 and +100 with the squared distance
// as metric (in exact integers, on the samples in steps of 1/1024). Each state keeps its survivor's last 64 data bits (register
// exchange), and the bit of sample k is taken from the best survivor once
// sample k + delay is in: a bounded decision delay. The survivors hold data
// bits, c[k] xor c[k - 2], so the precoder is undone on the way out.
class ViterbiDetector final : public Detector {
public:
    static constexpr int MaxDelay = 127;
    static constexpr int DefaultDelay = 32;
    // The samples enter the metric in steps of 1 / MetricScale display
    // units, rounded to the nearest step (FixedSample).
    static constexpr float MetricScale = 1024;
    // A path metric is the squared distance of its levels from the samples
    // over 200, less that of the zero levels, in those steps: d^2min =
    // 2 * 100^2 is MinDistanceMetric.
    static constexpr std::int32_t MinDistanceMetric = 100 * 1024;

    explicit ViterbiDetector(int delay = DefaultDelay);
    void Decide(std::span<const float> samples, std::uint8_t* out) override;
    // The same, and for each sample its step's comparison at state c = 0:
    // the metric of the path arriving from state 1 less that of the path
    // staying in state 0 (below 0 where the arrival wins). The comparison at
    // state 1, the path arriving from state 0 less the one staying in 1, is
    // MinDistanceMetric less it. The margins come from these (ber/counting/margins.h).
    void Decide(std::span<const float> samples, std::uint8_t* out, std::int32_t* comparisons);
    int Latency() const override { return delay_; }
    void Reset() override;

private:
    struct Trellis {
        std::int32_t metric = 0;  // path metric of the state c = 1 less that of c = 0
        std::uint64_t survivor[2] = {0, 0};  // data bits of both states' survivors, newest in bit 0
    };
    int delay_;
    Trellis trellis_[2];  // the even and the odd samples
    int parity_ = 0;      // which trellis the next sample belongs to
};

// A sample in the Viterbi detector's fixed point, rounded to the nearest
// step, ties to even, as lrint rounds. Adding and taking away 1.5 * 2^23
// leaves a float no fraction to keep (exact for samples within +-4096, far
// beyond the clip limit), and unlike lrint it vectorises everywhere.
inline std::int32_t FixedSample(float sample) {
    constexpr float Round = 0x1.8p23f;
    return static_cast<std::int32_t>((sample * ViterbiDetector::MetricScale + Round) - Round);
}

std::unique_ptr<Detector> MakeDetector(DetectorKind kind, int viterbiDelay);
// The same for a target's Viterbi detector: PR4's own above, any other's
// ber/detectors/target_viterbi.h.
struct Target;
std::unique_ptr<Detector> MakeDetector(DetectorKind kind, int viterbiDelay, const Target& target);
