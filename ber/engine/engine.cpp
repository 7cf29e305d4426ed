#include "ber/engine/engine.h"

#include "ber/blocks/bundle.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/blocks/coded_data.h"
#include "ber/blocks/training.h"
#include "ber/detectors/npml.h"
#include "ber/theory/theory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

// Worker threads that run one job together and wait for the next; the
// calling thread is worker 0.
class Engine::Pool {
public:
    explicit Pool(int workers) {
        try {
            for (int w = 1; w < workers; ++w) threads_.emplace_back([this, w] { Work(w); });
        } catch (...) {
            // A thread the system would not start (memory, a process limit):
            // those started must end before the failure goes on.
            Stop();
            throw;
        }
    }

    ~Pool() { Stop(); }

    int Workers() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs job(worker) on every worker and returns when all are done.
    void Run(const std::function<void(int)>& job) {
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            pending_ = static_cast<int>(threads_.size());
            ++generation_;
        }
        start_.notify_all();
        job(0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        start_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void Work(int worker) {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            {
                std::unique_lock lock(mutex_);
                start_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                job = job_;
            }
            (*job)(worker);
            std::lock_guard lock(mutex_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int)>* job_ = nullptr;
    std::uint64_t generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

namespace {

// A batch's counts as one array of numbers, so that processes can add them
// up element by element: the bits, each detector's errors and events, and
// two flags that any process may raise, to stop at once or at the end of
// this batch.
struct BatchSum {
    static constexpr int Size = 1 + 2 * DetectorKinds + 2;
    std::array<std::uint64_t, Size> values{};

    std::uint64_t& Bits() { return values[0]; }
    std::uint64_t& Errors(int d) { return values[1 + 2 * d]; }
    std::uint64_t& Events(int d) { return values[2 + 2 * d]; }
    std::uint64_t& Cancelled() { return values[Size - 2]; }
    std::uint64_t& OutOfTime() { return values[Size - 1]; }
};

bool Finite(double v) { return std::isfinite(v); }

// How far a counted rate's 95 % interval reaches from the rate, over the
// rate: the farther of its two ends, as the interval of a count leans
// upward, and a precision of +-10 % means that both ends lie within it.
double RelativeHalfWidth(std::uint64_t bits, const ErrorTally& tally) {
    const RateInterval interval = ErrorRateInterval(bits, tally.Errors, tally.Events);
    const double rate = static_cast<double>(tally.Errors) / static_cast<double>(bits);
    return std::max(interval.High - rate, rate - interval.Low) / rate;
}

}  // namespace

std::string CheckSettings(const EngineSettings& s) {
    if (std::none_of(s.Detectors.begin(), s.Detectors.end(), [](bool on) { return on; })) {
        return "no detector chosen";
    }
    if (s.ViterbiDelay < 0 || s.ViterbiDelay > ViterbiDetector::MaxDelay) {
        return "the Viterbi delay must lie between 0 and " + std::to_string(ViterbiDetector::MaxDelay);
    }
    const bool predictive = s.Detectors[static_cast<int>(DetectorKind::Npml)] ||
                            s.Detectors[static_cast<int>(DetectorKind::DdNpml)];
    if (predictive) {
        if (s.Method != SamplingMethod::MonteCarlo) {
            return "importance sampling does not measure the noise-predictive detectors (npml, ddnpml)";
        }
        if (s.ViterbiDelay > NpmlDetector::MaxDelay) {
            return "the noise-predictive detectors' delay must lie between 0 and " +
                   std::to_string(NpmlDetector::MaxDelay);
        }
        if (s.PredictorOrder < MinPredictorOrder || s.PredictorOrder > MaxPredictorOrder) {
            return "the predictor's order must lie between 1 and 4";
        }
    }
    if (!s.PrTarget.IsPr4()) {
        const std::string name = TargetName(s.PrTarget);
        if (s.Detectors[0] || s.Detectors[1]) {
            return "the sliding window and the fixed threshold decide PR4's levels only, not " + name +
                   "'s: choose the Viterbi detector or the noise-predictive ones";
        }
        if (s.ViterbiDelay > TargetViterbiDetector::MaxDelay) {
            return "the Viterbi delay of target " + name + " must lie between 0 and " +
                   std::to_string(TargetViterbiDetector::MaxDelay);
        }
        if (s.Faults.HasSamplingPhase()) return "the sampling phase is PR4's fault only";
        if (s.PrTarget.Designed() && !s.Channel.Lorentzian()) {
            return "a designed target needs a channel to be designed for: the Lorentzian channel";
        }
    }
    if (s.TargetErrors < 1) return "the error target must be at least 1";
    if (s.MaxBits < 1) return "the bit limit must be at least 1";
    if (!Finite(s.MaxSeconds) || s.MaxSeconds < 0) return "the time limit must be 0 or more seconds";
    if (s.Threads < 0) return "the number of threads must be 0 (every core) or more";
    if (s.MaxBatchBlocks < 1) return "a batch must hold at least one block";
    const FaultSettings& f = s.Faults;
    for (double v : {f.DcOffset, f.WanderAmplitude, f.WanderPeriod, f.AsperityAmplitude,
                     f.AsperityTau, f.AsperitySpacing, f.SamplingPhase}) {
        if (!Finite(v)) return "fault parameters must be finite numbers";
    }
    if (f.HasWander() && !(f.WanderPeriod > 0)) return "the wander period must be positive";
    if (f.HasAsperity() && !(f.AsperityTau > 0)) return "the asperity time constant must be positive";
    if (f.HasAsperity() && !(f.AsperitySpacing >= 1)) {
        return "the asperity spacing must be at least 1 bit";
    }
    if (std::fabs(f.SamplingPhase) > 0.5) return "the sampling phase must lie within +-0.5 bit";
    const ReadChannel& c = s.Channel;
    if (c.Lorentzian()) {
        if (!(c.Density >= MinDensity && c.Density <= MaxDensity)) {
            return "the density must lie between 0.5 and 4";
        }
        if (c.EqualiserTaps < 1 || c.EqualiserTaps > MaxEqualiserTaps) {
            return "the equaliser must have 1 to 63 taps";
        }
        if (!(c.Jitter >= 0 && c.Jitter <= MaxJitter)) return "the jitter must lie between 0 and 0.5 bit";
    }
    if (!Finite(s.Precision) || s.Precision < 0 || s.Precision >= 1) {
        return "the precision must be a fraction from 0 up to 1";
    }
    if (s.Method != SamplingMethod::MonteCarlo) {
        if (s.Precision == 0) return "importance sampling needs a precision to stop at";
        if (s.Code != DataCode::None && s.Detectors[static_cast<int>(DetectorKind::Viterbi)] &&
            s.ViterbiDelay < CodedMergedDelay) {
            return "importance sampling on coded data needs a Viterbi delay of at least " +
                   std::to_string(CodedMergedDelay) + " bits";
        }
        if (f.HasWander() || f.HasAsperity() || f.HasSamplingPhase()) {
            return "importance sampling runs on the clean channel or with a DC offset only";
        }
        if (c.Lorentzian() && s.Code != DataCode::None) return "importance sampling of coded data runs on the ideal channel only";
    }
    return {};
}

std::optional<LorentzianPoint> LorentzianPointFor(const ReadChannel& channel, double sigma, const Target& target) {
    if (!channel.Lorentzian()) return std::nullopt;
    return LorentzianPoint{DesignEqualiser(channel, sigma, target), ContinuousTimeDistance(channel.Density),
                           channel.Jitter};
}

const char* StopReasonName(StopReason reason) {
    switch (reason) {
    case StopReason::Errors: return "errors";
    case StopReason::BitLimit: return "bits";
    case StopReason::TimeLimit: return "time";
    case StopReason::Interrupted: return "interrupted";
    case StopReason::Precision: return "precision";
    }
    return "?";
}

StopReason StopReasonOf(Batches::End end, StopReason reached) {
    switch (end) {
    case Batches::End::Reached: return reached;
    case Batches::End::BitLimit: return StopReason::BitLimit;
    case Batches::End::TimeLimit: return StopReason::TimeLimit;
    }
    return reached;
}

Engine::Engine(const EngineSettings& settings) : settings_(settings) {
    if (const std::string fault = CheckSettings(settings); !fault.empty()) {
        throw std::invalid_argument(fault);
    }
    int workers = settings.Threads;
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    pool_ = std::make_unique<Pool>(workers);
}

Engine::~Engine() = default;

int Engine::Threads() const { return pool_->Workers(); }

void Engine::RunOnWorkers(const std::function<void(int)>& job) { pool_->Run(job); }

PointPlan MonteCarloPlan(const EngineSettings& settings, double snrDb,
                         const std::array<bool, DetectorKinds>& detectors) {
    PointPlan plan;
    plan.Key = PointKey(settings.Seed, snrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(snrDb));
    plan.Faults = settings.Faults;
    plan.Detectors = detectors;
    plan.ViterbiDelay = settings.ViterbiDelay;
    plan.Channel = settings.Channel;
    plan.Code = settings.Code;
    plan.PrTarget = settings.PrTarget;
    if (plan.Channel.Lorentzian()) {
        plan.EqualiserDesign = DesignEqualiser(plan.Channel, SigmaForSnr(snrDb), plan.PrTarget);
        if (plan.PrTarget.Designed()) plan.PrTarget.Taps = plan.EqualiserDesign.TargetTaps;
    }
    TrainPredictors(plan, settings.PredictorOrder);
    return plan;
}

PointResult Engine::RunMonteCarlo(double snrDb, const std::array<bool, DetectorKinds>& detectors,
                                  const RunControl& control) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };

    PointResult result;
    result.SnrDb = snrDb;
    result.Sigma = SigmaForSnr(snrDb);

    const PointPlan plan = MonteCarloPlan(settings_, snrDb, detectors);
    if (plan.Channel.Lorentzian()) {
        result.Lorentzian = LorentzianPoint{plan.EqualiserDesign, ContinuousTimeDistance(plan.Channel.Density),
                                            plan.Channel.Jitter};
    }

    result.Npml = plan.Npml;
    result.DdNpml = plan.DdNpml;

    std::vector<std::unique_ptr<BundleSimulator>> simulators;
    for (int w = 0; w < pool_->Workers(); ++w) {
        simulators.push_back(std::make_unique<BundleSimulator>(plan));
    }
    const auto lanes = static_cast<std::uint64_t>(simulators[0]->Lanes());
    // Each worker's events and margins of the batch under way, kept only
    // once the batch is. The margins' scale follows the noise the detectors
    // see: behind an equaliser, its output's.
    const double seen = result.Lorentzian ? std::hypot(result.Sigma * std::sqrt(result.Lorentzian->Design.NoiseEnhancement),
                                                       result.Lorentzian->Design.JitterNoiseRms)
                                          : result.Sigma;
    std::vector<ErrorDetail> details(simulators.size(), ErrorDetail(seen));
    result.Detail = ErrorDetail(seen);

    const Cooperation solo;
    const Cooperation& team = control.Team ? *control.Team : solo;
    const auto cancelled = [&] { return control.Cancel && control.Cancel->load(); };
    LiveProgress* progress = control.Progress;
    if (progress) {
        progress->Bits = 0;
        for (auto& e : progress->Errors) e = 0;
        for (auto& h : progress->RelativeHalfWidth) h = 0;
        progress->Biased = -1;
        for (auto& e : progress->Events) e = 0;
    }

    // Under the code a block counts whole codewords.
    const std::uint64_t blockBits = static_cast<std::uint64_t>(CountedBlockBits(settings_.Code));
    const std::uint64_t maxBlocks = (settings_.MaxBits + blockBits - 1) / blockBits;
    const auto countedBits = [&](std::uint64_t block) {
        return static_cast<int>(std::min<std::uint64_t>(blockBits, settings_.MaxBits - block * blockBits));
    };
    const auto reachedTarget = [&] {
        for (int d = 0; d < DetectorKinds; ++d) {
            if (!detectors[d]) continue;
            const ErrorTally& t = result.Tallies[d];
            if (settings_.Precision == 0) {
                if (t.Errors < settings_.TargetErrors) return false;
                continue;
            }
            if (t.Errors == 0 || RelativeHalfWidth(result.Bits, t) > settings_.Precision) return false;
        }
        return true;
    };

    Batches batches(maxBlocks, settings_.MaxBatchBlocks, team.Rank, team.Size);
    std::vector<BlockTally> tallies;
    for (;;) {
        tallies.assign(batches.Mine(), BlockTally{});
        // Margins no smaller than the smallest kept so far cannot join them.
        for (ErrorDetail& detail : details) {
            for (int d = 0; d < DetectorKinds; ++d) {
                detail.Margins[d].SmallestBound = result.Detail.Margins[d].SmallestTop();
            }
        }
        const bool whole = batches.RunBundles(lanes, [&](const Batches::Job& job) { pool_->Run(job); }, cancelled,
                                              [&](int worker, std::uint64_t first, std::uint64_t n) {
            std::array<std::uint64_t, lanes::MaxLanes> blocks;
            std::array<int, lanes::MaxLanes> counted;
            for (std::uint64_t i = 0; i < n; ++i) {
                blocks[i] = batches.Block(first + i);
                counted[i] = countedBits(blocks[i]);
            }
            const std::span<BlockTally> bundle(tallies.data() + first, n);
            simulators[worker]->Run(std::span(blocks).first(n), std::span(counted).first(n), bundle, &details[worker]);
            if (progress) {
                for (const BlockTally& t : bundle) {
                    progress->Bits += t.Bits;
                    for (int d = 0; d < DetectorKinds; ++d) {
                        progress->Errors[d] += t.Detectors[d].Errors;
                        progress->Events[d] += t.Detectors[d].Events;
                    }
                }
            }
        });

        BatchSum sum;
        for (const BlockTally& t : tallies) {
            sum.Bits() += t.Bits;
            for (int d = 0; d < DetectorKinds; ++d) {
                sum.Errors(d) += t.Detectors[d].Errors;
                sum.Events(d) += t.Detectors[d].Events;
            }
        }
        sum.Cancelled() = !whole || cancelled();
        sum.OutOfTime() = settings_.MaxSeconds > 0 && elapsed() >= settings_.MaxSeconds;
        if (team.Sum) team.Sum(sum.values);

        if (sum.Cancelled() > 0) {
            result.Reason = StopReason::Interrupted;
            break;
        }
        for (ErrorDetail& detail : details) {
            result.Detail += detail;
            detail.Clear();
        }
        result.Bits += sum.Bits();
        for (int d = 0; d < DetectorKinds; ++d) {
            result.Tallies[d].Errors += sum.Errors(d);
            result.Tallies[d].Events += sum.Events(d);
        }
        if (progress) {
            progress->Bits = result.Bits;
            for (int d = 0; d < DetectorKinds; ++d) {
                const ErrorTally& t = result.Tallies[d];
                progress->Errors[d] = t.Errors;
                progress->Events[d] = t.Events;
                if (settings_.Precision > 0 && t.Errors > 0) progress->RelativeHalfWidth[d] = RelativeHalfWidth(result.Bits, t);
            }
        }
        if (const auto end = batches.Next(reachedTarget(), sum.OutOfTime() > 0)) {
            result.Reason = StopReasonOf(*end, settings_.Precision > 0 ? StopReason::Precision : StopReason::Errors);
            break;
        }
    }
    SumOverTeam(result.Detail, team);
    result.Seconds = elapsed();
    return result;
}
