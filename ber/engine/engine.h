// The Monte Carlo engine: bit error rates of the chosen detectors at one SNR
// point after another, all deciding the same samples (a paired comparison).
//
// A point runs its blocks in batches. Batch k holds 2^k blocks, at most
// MaxBatchBlocks, and the stop rules are looked at only after a whole batch,
// in block order: so the counts depend only on the seed and the settings,
// never on the number of threads or processes, nor on their timing. A point
// stops when every chosen detector has made TargetErrors errors, when it has
// counted MaxBits bits (the last block counts only up to the limit), when it
// has run MaxSeconds, or when it is cancelled; a cancelled point keeps the
// batches it finished and is marked incomplete. With a Precision, a point
// stops instead when every detector's 95 % interval lies within that
// fraction of its rate.
//
// Monte Carlo runs a process's share of a batch in bundles of consecutive
// blocks of the share, as many as the vector lanes hold (ber/blocks/bundle.h), the
// last one short where the share is not a multiple of that; each block comes
// out exactly as it would alone, so the lanes change no count.
//
// By importance sampling (ber/importance/importance.h), the threshold and Viterbi
// detectors are measured each on its own biased samples, block by block in
// the same batches, and the sliding window by Monte Carlo as above.
#pragma once

#include "ber/blocks/block.h"
#include "ber/coding/data_code.h"
#include "ber/counting/cooperation.h"
#include "ber/counting/error_counter.h"
#include "ber/counting/error_detail.h"
#include "ber/counting/interval.h"
#include "ber/detectors/detectors.h"
#include "ber/engine/batches.h"
#include "ber/sources/lorentzian_channel.h"
#include "channel/equaliser.h"
#include "channel/faults.h"
#include "channel/recording.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class SamplingMethod {
    MonteCarlo,  // every detector on the same unbiased samples
    Importance,  // the threshold and Viterbi detectors by importance sampling, the sliding window not
    Auto,        // Monte Carlo where the theory expects it to reach the precision within the bit
                 // limit, importance sampling beyond
};

struct EngineSettings {
    std::array<bool, DetectorKinds> Detectors{true, true, true};
    int ViterbiDelay = ViterbiDetector::DefaultDelay;
    FaultSettings Faults;
    ReadChannel Channel;  // the ideal PR4 channel unless told
    // The Viterbi detector's target, and the ideal channel's levels: PR4
    // unless told. The sliding window and the fixed threshold decide PR4's
    // levels only.
    Target PrTarget;
    std::uint32_t Seed = 20261216;
    std::uint64_t TargetErrors = 100;
    std::uint64_t MaxBits = 1'000'000'000;
    double MaxSeconds = 0;  // 0: no time limit
    int Threads = 0;        // 0: every core
    int MaxBatchBlocks = 256;
    SamplingMethod Method = SamplingMethod::MonteCarlo;
    // The relative half-width of the 95 % interval at which a point stops,
    // instead of TargetErrors; importance sampling needs one. 0: none.
    double Precision = 0;
    // The code the data bits pass through before the precoder: with the
    // run-length code the data are user bytes, and the rates stay per
    // channel bit, at the SNR per channel bit.
    DataCode Code = DataCode::None;
    // The prediction filter's order of the noise-predictive detectors.
    int PredictorOrder = DefaultPredictorOrder;
};

// What is wrong with the settings, or empty when they can run.
std::string CheckSettings(const EngineSettings& settings);

enum class StopReason { Errors, BitLimit, TimeLimit, Interrupted, Precision };
const char* StopReasonName(StopReason reason);

// Why a run of batches ended, `reached` the reason of its own rule.
StopReason StopReasonOf(Batches::End end, StopReason reached);

// A rate measured by importance sampling: the mean over whole blocks of the
// errors under the bias, each weighted by the likelihood ratio of the
// unbiased and the biased noise and data.
struct WeightedEstimate {
    std::uint64_t Bits = 0;  // the bits counted, in whole blocks
    std::uint64_t Blocks = 0;
    ErrorTally Hits;  // the errors and events under the bias, unweighted
    double Ber = 0;
    // 95 %, from the spread of the blocks' rates (batch means); none until
    // two blocks have run and one has erred.
    std::optional<RateInterval> Interval;
    StopReason Reason = StopReason::Precision;
    double Seconds = 0;
};

// The figures of a point at noise `sigma` on `channel`, as the engine runs
// it; none on the ideal channel. A point's theory and its table row need them
// before it has ended too.
std::optional<LorentzianPoint> LorentzianPointFor(const ReadChannel& channel, double sigma,
                                                  const Target& target = Pr4Target());

struct PointResult {
    double SnrDb = 0;
    double Sigma = 0;
    std::uint64_t Bits = 0;
    std::array<ErrorTally, DetectorKinds> Tallies{};
    ErrorDetail Detail;  // the events and margins of the same bits
    StopReason Reason = StopReason::Errors;
    double Seconds = 0;
    std::optional<LorentzianPoint> Lorentzian;  // on the Lorentzian channel
    // The detectors measured by importance sampling; Bits and Tallies hold
    // the others'.
    std::array<std::optional<WeightedEstimate>, DetectorKinds> Weighted{};
    // The noise-predictive detectors' predictors, as trained for the point;
    // order 0 for a detector not chosen.
    NoisePredictor Npml, DdNpml;

    bool Complete() const { return Reason != StopReason::Interrupted; }
};

// Counts while a point runs, for a progress display: the finished batches
// and this process's blocks of the batch under way. Written by the engine,
// read by anyone.
struct LiveProgress {
    std::atomic<std::uint64_t> Bits{0};
    std::array<std::atomic<std::uint64_t>, DetectorKinds> Errors{};
    std::array<std::atomic<std::uint64_t>, DetectorKinds> Events{};
    // Under a precision: each detector's interval's half-width over its rate
    // after the last batch (0 before there is one).
    std::array<std::atomic<double>, DetectorKinds> RelativeHalfWidth{};
    // The detector being importance sampled, whose own are Bits and Errors
    // (those under the bias); -1 while the point runs by Monte Carlo.
    std::atomic<int> Biased{-1};
};

// What steers a run from outside.
struct RunControl {
    const std::atomic<bool>* Cancel = nullptr;
    LiveProgress* Progress = nullptr;
    const Cooperation* Team = nullptr;
};

// What every block of a Monte Carlo point at `snrDb` shares, for the
// detectors chosen in `detectors`: its key, noise, faults and channel.
PointPlan MonteCarloPlan(const EngineSettings& settings, double snrDb,
                         const std::array<bool, DetectorKinds>& detectors);

class Engine {
public:
    // Throws std::invalid_argument with CheckSettings' text on bad settings.
    explicit Engine(const EngineSettings& settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineSettings& Settings() const { return settings_; }
    int Threads() const;

    // A point by plain Monte Carlo, for the detectors chosen in `detectors`
    // alone.
    PointResult RunMonteCarlo(double snrDb, const std::array<bool, DetectorKinds>& detectors,
                              const RunControl& control = {});

    // Runs job(worker) on every worker thread, the calling one as worker 0,
    // and returns when all are done.
    void RunOnWorkers(const std::function<void(int)>& job);

private:
    class Pool;
    EngineSettings settings_;
    std::unique_ptr<Pool> pool_;
};
