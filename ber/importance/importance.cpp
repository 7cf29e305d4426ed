/*
 * Measures very low error rates by simulating blocks under a bias and averaging their weighted
 * error counts. RunImportancePoint splits a point's detectors between plain Monte Carlo and biased
 * runs, and does the Monte Carlo part first. Each biased run builds a plan, gives every worker its
 * own simulator and repeats batches until the precision, a limit or a cancellation ends it.
 * Cooperating processes add up their counts and stop flags after each batch, so they take the same
 * decision. Weighted counts stay scaled by a power of two from the theory's expected rate until
 * the run ends.
 */
#include "ber/importance/importance.h"

#include "ber/blocks/block.h"
#include "ber/counting/batch_means.h"
#include "ber/theory/theory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A batch's counts as one array of numbers, so that processes can add them
// up element by element: the bits, errors and events under the bias, two
// flags that any process may raise, to stop at once or at the end of this
// batch, and each block's weighted count as the bit pattern of its double,
// in a place of its own, where every other process leaves 0.
class BiasedBatchSum {
public:
    // The zeros matter: adding integer 0 leaves a double's bit pattern unchanged, so a sum over
    // processes hands each block's value to all of them exactly.
    explicit BiasedBatchSum(std::size_t blocks) : values_(Fixed + blocks, 0) {}

    std::vector<std::uint64_t>& Values() { return values_; }
    std::uint64_t& Bits() { return values_[0]; }
    std::uint64_t& Errors() { return values_[1]; }
    std::uint64_t& Events() { return values_[2]; }
    std::uint64_t& Cancelled() { return values_[3]; }
    std::uint64_t& OutOfTime() { return values_[4]; }
    double Weighted(std::size_t block) const { return std::bit_cast<double>(values_[Fixed + block]); }
    void SetWeighted(std::size_t block, double w) { values_[Fixed + block] = std::bit_cast<std::uint64_t>(w); }

private:
    static constexpr std::size_t Fixed = 5;
    std::vector<std::uint64_t> values_;
};

bool Any(const std::array<bool, DetectorKinds>& chosen) {
    return std::any_of(chosen.begin(), chosen.end(), [](bool on) { return on; });
}

std::string Decibels(double snrDb) {
    char text[32];
    std::snprintf(text, sizeof text, "%g dB", snrDb);
    return text;
}

}  // namespace

// The threshold detector qualifies only off the Lorentzian channel, the Viterbi detector on
// either. MakeBiasedBlocks throws for the kinds refused here, so the two must be kept in step.
bool TakesImportanceSampling(DetectorKind kind, const EngineSettings& settings) {
    if (kind == DetectorKind::Threshold) return !settings.Channel.Lorentzian();
    return kind == DetectorKind::Viterbi;
}

std::unique_ptr<BiasedBlocks> MakeBiasedBlocks(DetectorKind kind, const BiasPlan& plan, Simd simd) {
    switch (kind) {
    case DetectorKind::Threshold:
        if (plan.Channel.Lorentzian()) break;
        return MakeThresholdBias(plan, simd);
    case DetectorKind::Viterbi: return TakesTargetBias(plan) ? MakeTargetBias(plan, simd) : MakeViterbiBias(plan, simd);
    case DetectorKind::SlidingWindow:
    case DetectorKind::Npml:
    case DetectorKind::DdNpml: break;
    }
    throw std::invalid_argument("the " + std::string(DetectorTitle(kind)) + " detector takes no importance sampling here");
}

namespace {

// The settings' plan at noise sigma, before its scale: with the point's
// equaliser, and a designed target's taps, on the Lorentzian channel.
BiasPlan PlanAt(const EngineSettings& settings, double sigma) {
    BiasPlan plan;
    plan.Sigma = static_cast<float>(sigma);
    plan.DcOffset = settings.Faults.DcOffset;
    plan.ViterbiDelay = settings.ViterbiDelay;
    plan.Code = settings.Code;
    plan.PrTarget = settings.PrTarget;
    plan.Channel = settings.Channel;
    if (plan.Channel.Lorentzian()) {
        plan.EqualiserDesign = DesignEqualiser(plan.Channel, sigma, plan.PrTarget);
        // A designed target has no fixed taps: they come out of the equaliser design at this
        // sigma, and must be in the plan before its theory or simulators use it.
        if (plan.PrTarget.Designed()) plan.PrTarget.Taps = plan.EqualiserDesign.TargetTaps;
    }
    return plan;
}

// PR4's formulas take sigma as given, not as the plan keeps it.
double LogExpectedBer(const BiasPlan& plan, DetectorKind kind, double sigma) {
    if (kind == DetectorKind::Viterbi) {
        if (TakesTargetBias(plan)) return LogTargetViterbiBer(plan);
        return LogViterbiBer(sigma, plan.ViterbiDelay, plan.DcOffset);
    }
    return LogThresholdBer(sigma, plan.DcOffset);
}

}  // namespace

// On the Lorentzian channel each call designs the equaliser afresh.
double LogExpectedBer(const EngineSettings& settings, DetectorKind kind, double sigma) {
    return LogExpectedBer(PlanAt(settings, sigma), kind, sigma);
}

BiasPlan MakeBiasPlan(const EngineSettings& settings, DetectorKind kind, double snrDb) {
    BiasPlan plan = PlanAt(settings, SigmaForSnr(snrDb));
    plan.Key = PointKey(settings.Seed, snrDb);
    // The logarithm of the errors expected in one block, whose nearest power of two becomes the
    // scale. An expected 1e-6 errors has a base-2 logarithm of -19.93, so the exponent is -20 and
    // scaled counts average near 1. The clamp keeps the power itself within a double's normal
    // range.
    const double logBlock = LogExpectedBer(plan, kind, plan.Sigma) + std::log(static_cast<double>(BlockBits));
    plan.ScaleExponent = static_cast<int>(std::clamp(std::round(logBlock / std::numbers::ln2), -1000.0, 1000.0));
    return plan;
}

// Detectors not chosen stay false, as do those that cannot be biased, even when the method is
// Importance; RunImportancePoint then leaves these to Monte Carlo.
std::array<bool, DetectorKinds> ImportanceSampled(const EngineSettings& settings, double snrDb) {
    std::array<bool, DetectorKinds> biased{};
    if (settings.Method == SamplingMethod::MonteCarlo) return biased;
    for (DetectorKind kind : AllDetectors) {
        const int d = static_cast<int>(kind);
        if (!settings.Detectors[d] || !TakesImportanceSampling(kind, settings)) continue;
        if (settings.Method == SamplingMethod::Importance) {
            biased[d] = true;
            continue;
        }
        // The errors Monte Carlo needs for the precision: about (1.96 /
        // precision)^2 events, the Viterbi detector's mostly of two errors.
        const double events = std::pow(1.96 / settings.Precision, 2);
        const double errors = kind == DetectorKind::Viterbi ? 2 * events : events;
        // Bits needed are errors over rate, taken as a difference of logarithms so that a tiny
        // rate cannot underflow. For a precision of 0.1, 19.6 squared is about 384 events, or 768
        // Viterbi errors; with a limit of 1e9 bits, the Viterbi detector is biased below a rate of
        // about 7.7e-7.
        const double logBits = std::log(errors) - LogExpectedBer(settings, kind, SigmaForSnr(snrDb));
        biased[d] = logBits > std::log(static_cast<double>(settings.MaxBits));
    }
    return biased;
}

// Returns an empty text when the point can run. Only detectors that would be biased at this SNR
// are checked.
std::string CheckImportancePoint(const EngineSettings& settings, double snrDb) {
    const std::array<bool, DetectorKinds> biased = ImportanceSampled(settings, snrDb);
    for (DetectorKind kind : AllDetectors) {
        if (!biased[static_cast<int>(kind)]) continue;
        const double log10Ber = LogExpectedBer(settings, kind, SigmaForSnr(snrDb)) / std::numbers::ln10;
        if (log10Ber >= std::log10(SmallestReportedBer)) continue;
        // Rounding the exponent down names the rarer power of ten: a logarithm of -320.4 reads as
        // once in 1e321 bits.
        return "at " + Decibels(snrDb) + " the " + std::string(DetectorTitle(kind)) + " errs about once in 1e" +
               std::to_string(static_cast<long>(-std::floor(log10Ber))) +
               " bits, beyond the 1e-300 that importance sampling reports";
    }
    return {};
}

// `spentSeconds` is what the point has already used, so that its time limit covers all its runs
// together. The time is checked only after a batch, so even a run that starts late finishes one
// unless cancelled.
WeightedEstimate RunImportanceSampling(Engine& engine, DetectorKind kind, double snrDb, const RunControl& control,
                                       double spentSeconds) {
    const auto started = Clock::now();
    const EngineSettings& settings = engine.Settings();
    const BiasPlan plan = MakeBiasPlan(settings, kind, snrDb);
    std::vector<std::unique_ptr<BiasedBlocks>> simulators;
    // One simulator per worker, picked by worker number below, so that no two threads share one.
    for (int w = 0; w < engine.Threads(); ++w) simulators.push_back(MakeBiasedBlocks(kind, plan));

    const Cooperation solo;
    const Cooperation& team = control.Team ? *control.Team : solo;
    const auto cancelled = [&] { return control.Cancel && control.Cancel->load(); };
    const int d = static_cast<int>(kind);
    LiveProgress* progress = control.Progress;
    if (progress) {
        progress->Bits = 0;
        progress->Errors[d] = 0;
        progress->RelativeHalfWidth[d] = 0;
        progress->Biased = d;
    }

    WeightedEstimate estimate;
    BatchMeans means;
    // Rounded up, because blocks are counted whole here: a limit one bit above two blocks allows
    // three.
    const std::uint64_t maxBlocks = (settings.MaxBits + BlockBits - 1) / BlockBits;
    Batches batches(maxBlocks, settings.MaxBatchBlocks, team.Rank, team.Size);
    std::vector<WeightedBlock> blocks;
    for (;;) {
        // Sized to this process's share of the batch before the workers start, so each can write
        // its own element without a lock.
        blocks.assign(batches.Mine(), WeightedBlock{});
        const bool whole = batches.Run([&](const Batches::Job& job) { engine.RunOnWorkers(job); }, cancelled,
                                       [&](int worker, std::uint64_t j) {
            blocks[j] = simulators[worker]->Run(batches.Block(j));
            if (progress) {
                progress->Bits += blocks[j].Bits;
                progress->Errors[d] += blocks[j].Hits.Errors;
            }
        });

        BiasedBatchSum sum(batches.Size());
        for (std::uint64_t j = 0; j < blocks.size(); ++j) {
            sum.Bits() += blocks[j].Bits;
            sum.Errors() += blocks[j].Hits.Errors;
            sum.Events() += blocks[j].Hits.Events;
            // Place turns the index within this process's share into the block's position in the
            // whole batch.
            sum.SetWeighted(batches.Place(j), blocks[j].Weighted);
        }
        sum.Cancelled() = !whole || cancelled();
        sum.OutOfTime() = settings.MaxSeconds > 0 && spentSeconds + Seconds(started) >= settings.MaxSeconds;
        // Both flags must be set before the sum, and are acted on only after it: one process's
        // cancellation or expired time then stops the whole team at the same batch.
        if (team.Sum) team.Sum(sum.Values());

        // Leaves before anything is added to the estimate, so a cancelled batch is dropped whole
        // and the earlier ones stand.
        if (sum.Cancelled() > 0) {
            estimate.Reason = StopReason::Interrupted;
            break;
        }
        // Added in block order, not in order of completion, so that rounding does not depend on
        // the threads or processes.
        for (std::uint64_t b = 0; b < batches.Size(); ++b) means.Add(sum.Weighted(b));
        estimate.Bits += sum.Bits();
        estimate.Blocks += batches.Size();
        estimate.Hits += ErrorTally{sum.Errors(), sum.Events()};
        const std::optional<double> half = means.HalfWidth();
        if (progress) {
            // Replaces the running counts of this process's blocks with the totals of the finished
            // batches.
            progress->Bits = estimate.Bits;
            progress->Errors[d] = estimate.Hits.Errors;
            progress->RelativeHalfWidth[d] = half && means.Mean() > 0 ? *half / means.Mean() : 0;
        }
        // The minimum numbers of blocks and errors keep an interval that is narrow by chance from
        // ending the run early. The block count is tested first, so `half` is read only once that
        // minimum has run.
        const bool precise = estimate.Blocks >= MinimumBlocks && estimate.Hits.Errors >= MinimumHits &&
                             means.Mean() > 0 && *half <= settings.Precision * means.Mean();
        if (const auto end = batches.Next(precise, sum.OutOfTime() > 0)) {
            estimate.Reason = StopReasonOf(*end, StopReason::Precision);
            break;
        }
    }

    // Back from a block's scaled weighted count to a rate.
    const double scale = std::ldexp(1.0, plan.ScaleExponent) / BlockBits;
    estimate.Ber = means.Mean() * scale;
    // Without a single error the spread of the blocks says nothing about the rate, so no interval
    // is given.
    if (const auto interval = means.Interval(); interval && estimate.Hits.Errors > 0) {
        estimate.Interval = RateInterval{interval->Low * scale, interval->High * scale};
    }
    estimate.Seconds = Seconds(started);
    return estimate;
}

// Checks the point before simulating, so that one out of range throws at once and not after a long
// Monte Carlo part.
PointResult RunImportancePoint(Engine& engine, double snrDb, const RunControl& control) {
    const auto started = Clock::now();
    const EngineSettings& settings = engine.Settings();
    if (const std::string fault = CheckImportancePoint(settings, snrDb); !fault.empty()) {
        throw std::invalid_argument(fault);
    }
    const std::array<bool, DetectorKinds> biased = ImportanceSampled(settings, snrDb);
    std::array<bool, DetectorKinds> plain{};
    for (int d = 0; d < DetectorKinds; ++d) plain[d] = settings.Detectors[d] && !biased[d];

    PointResult result;
    if (Any(plain)) {
        result = engine.RunMonteCarlo(snrDb, plain, control);
    } else {
        // With no Monte Carlo run to fill in the point, its noise and channel figures are set
        // here. Precision is the starting reason, which the first biased run ending otherwise
        // replaces.
        result.SnrDb = snrDb;
        result.Sigma = SigmaForSnr(snrDb);
        result.Reason = StopReason::Precision;
        result.Lorentzian = LorentzianPointFor(settings.Channel, result.Sigma, settings.PrTarget);
    }
    for (DetectorKind kind : AllDetectors) {
        const int d = static_cast<int>(kind);
        // Once a part is interrupted, Complete() is false and the remaining detectors are skipped;
        // their Weighted entries stay empty.
        if (!biased[d] || !result.Complete()) continue;
        const WeightedEstimate estimate = RunImportanceSampling(engine, kind, snrDb, control, Seconds(started));
        result.Weighted[d] = estimate;
        // Without a Monte Carlo part, the point stopped as the first biased
        // run that did not reach the precision; an interruption ends it.
        if (estimate.Reason == StopReason::Interrupted || (!Any(plain) && result.Reason == StopReason::Precision)) {
            result.Reason = estimate.Reason;
        }
    }
    // Covers the whole point, replacing the time of the Monte Carlo part alone.
    result.Seconds = Seconds(started);
    return result;
}
