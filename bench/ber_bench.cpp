// The error-rate engine per bit, beside its yardstick: the Gaussian noise
// alone, the one stage no detector can do without. Then importance sampling
// against plain Monte Carlo on one thread: how long a point takes to reach
// +-10 % (95 %), and how long Monte Carlo would take for the same precision
// at the speed it shows in the same run; and the relative error that a fixed
// number of biased blocks reaches at 18 to 24 dB, the sign that the bias is
// efficient. Ends with Markdown tables of the rates and their ratios to the
// yardstick, and of importance sampling.
#include "ber/blocks/block.h"
#include "ber/blocks/bundle.h"
#include "ber/blocks/training.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/importance/importance.h"
#include "ber/noise/gaussian.h"
#include "ber/run/point.h"
#include "ber/theory/theory.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double SnrDb = 16;

// One block's worth of noise samples.
void BM_Noise(benchmark::State& state, Simd simd) {
    if (!SimdSupported(simd)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const RandomKey key = PointKey(1, SnrDb);
    const auto sigma = static_cast<float>(SigmaForSnr(SnrDb));
    std::vector<float> out(BlockSamples);
    std::uint64_t block = 0;
    for (auto _ : state) {
        for (int chunk = 0; chunk < BlockSamples / NoiseChunk; ++chunk) {
            GaussianChunk(key, block, chunk, sigma, out.data() + chunk * NoiseChunk, simd);
        }
        benchmark::DoNotOptimize(out.data());
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * BlockSamples);
}
BENCHMARK_CAPTURE(BM_Noise, portable, Simd::Portable);
BENCHMARK_CAPTURE(BM_Noise, avx2, Simd::Avx2);
BENCHMARK_CAPTURE(BM_Noise, avx512, Simd::Avx512);

// Whole blocks of a target's ideal channel with its Viterbi detector, one
// thread, as the engine runs them: a bundle on the widest lanes, each
// block's data bits, precoder, target levels and noise from its source, the
// detector in the lanes (ber/detectors/target_lanes.h) and the error count.
// EPR4 has 8 states, E2PR4 16, a six-tap target 32.
// A bundle of whole blocks of the plan at a time, counted as its bits.
void TimeBundles(benchmark::State& state, const PointPlan& plan) {
    BundleSimulator bundle(plan);
    const auto lanes = static_cast<std::size_t>(bundle.Lanes());
    std::vector<std::uint64_t> blocks(lanes);
    const std::vector<int> counted(lanes, BlockBits);
    std::vector<BlockTally> tallies(lanes);
    std::uint64_t next = 0;
    for (auto _ : state) {
        for (std::uint64_t& b : blocks) b = next++;
        bundle.Run(blocks, counted, tallies);
        benchmark::DoNotOptimize(tallies.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lanes) * BlockBits);
}

void BM_Target(benchmark::State& state, Target target) {
    PointPlan plan;
    plan.Key = PointKey(1, 14);
    plan.Sigma = static_cast<float>(SigmaForSnr(14));
    plan.Detectors = {false, false, true};
    plan.PrTarget = target;
    plan.ViterbiDelay = DefaultViterbiDelay(target);
    TimeBundles(state, plan);
}
Target SixTaps() {
    Target t = DesignedTarget(6);
    t.Taps = {1, 0.8125, -0.3125, -0.4375, -0.125, 0.0625};
    return t;
}
BENCHMARK_CAPTURE(BM_Target, epr4_8_states, Epr4Target());
BENCHMARK_CAPTURE(BM_Target, e2pr4_16_states, E2pr4Target());
BENCHMARK_CAPTURE(BM_Target, six_taps_32_states, SixTaps());

// Whole blocks of PR4's ideal channel with a noise-predictive detector of
// order 2, one thread, as the engine runs them: the bundle's samples made and
// decided in the lanes (ber/detectors/npml_lanes.h), and the error count.
// The predictors are trained once, outside the timing, as the engine trains
// them once a point.
void BM_Npml(benchmark::State& state, DetectorKind kind) {
    PointPlan plan;
    plan.Key = PointKey(1, 14);
    plan.Sigma = static_cast<float>(SigmaForSnr(14));
    plan.Detectors = {};
    plan.Detectors[static_cast<int>(kind)] = true;
    TrainPredictors(plan, 2);
    TimeBundles(state, plan);
}
BENCHMARK_CAPTURE(BM_Npml, pr4_npml_order_2, DetectorKind::Npml);
BENCHMARK_CAPTURE(BM_Npml, pr4_ddnpml_order_2, DetectorKind::DdNpml);

// Whole blocks of the channel with the chosen detectors, one thread: data
// bits, precoder, noise, channel, the detectors and the error count. A
// bundle of blocks side by side on the given lanes, as the engine runs them,
// without or with (`detail`) their error events and margins, which the
// engine always keeps; and one block after another on the one-block path.
void BM_Bundle(benchmark::State& state, std::array<bool, DetectorKinds> detectors, Simd simd, bool detail) {
    if (!SimdSupported(simd)) {
        state.SkipWithError("not on this processor");
        return;
    }
    PointPlan plan;
    plan.Key = PointKey(1, SnrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(SnrDb));
    plan.Detectors = detectors;
    BundleSimulator bundle(plan, simd);
    const auto lanes = static_cast<std::size_t>(bundle.Lanes());
    std::vector<std::uint64_t> blocks(lanes);
    const std::vector<int> counted(lanes, BlockBits);
    std::vector<BlockTally> tallies(lanes);
    ErrorDetail kept(plan.Sigma);
    std::uint64_t next = 0;
    for (auto _ : state) {
        for (std::uint64_t& b : blocks) b = next++;
        bundle.Run(blocks, counted, tallies, detail ? &kept : nullptr);
        benchmark::DoNotOptimize(tallies.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lanes) * BlockBits);
}

void BM_Channel(benchmark::State& state, std::array<bool, DetectorKinds> detectors) {
    PointPlan plan;
    plan.Key = PointKey(1, SnrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(SnrDb));
    plan.Detectors = detectors;
    BlockSimulator simulator(plan);
    std::uint64_t block = 0;
    for (auto _ : state) benchmark::DoNotOptimize(simulator.Run(block++));
    state.SetItemsProcessed(state.iterations() * BlockBits);
}
BENCHMARK_CAPTURE(BM_Channel, sliding, std::array<bool, DetectorKinds>{true, false, false});
BENCHMARK_CAPTURE(BM_Channel, threshold, std::array<bool, DetectorKinds>{false, true, false});
BENCHMARK_CAPTURE(BM_Channel, viterbi, std::array<bool, DetectorKinds>{false, false, true});
BENCHMARK_CAPTURE(BM_Channel, all_three, std::array<bool, DetectorKinds>{true, true, true});

// The time this thread has run: on a machine shared with other work, the
// time it waited for a core is left out.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    static duration now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
};

// Whole blocks with all three detectors, one thread, at 14 and 18 dB: runs
// of eight blocks in turn, without and with keeping their error events and
// margins (which the engine always keeps), the order alternating, each run
// timed by the thread's own clock, so that a busy machine weighs on both
// alike. Eight blocks in a row, as a worker of the engine runs them, keep
// the cost of bringing each kind's tables back into the caches out of it.
// The time is that with them; the counter x_without is the ratio of the two.
void BM_Detail(benchmark::State& state) {
    using Clock = ThreadClock;
    constexpr int Run = 8;
    const double snrDb = static_cast<double>(state.range(0));
    PointPlan plan;
    plan.Key = PointKey(1, snrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(snrDb));
    BlockSimulator simulator(plan);
    ErrorDetail detail(plan.Sigma);
    Clock::duration without{}, with{};
    std::uint64_t block = 0;
    for (auto _ : state) {
        const auto run = [&](bool keep) {
            const auto start = Clock::now();
            for (int b = 0; b < Run; ++b) {
                benchmark::DoNotOptimize(simulator.Run(block + b, BlockBits, keep ? &detail : nullptr));
            }
            return Clock::now() - start;
        };
        const bool keepFirst = block % (2 * Run) == 0;
        const Clock::duration first = run(keepFirst), second = run(!keepFirst);
        const Clock::duration kept = keepFirst ? first : second;
        with += kept;
        without += keepFirst ? second : first;
        state.SetIterationTime(std::chrono::duration<double>(kept).count());
        block += Run;
    }
    state.SetItemsProcessed(state.iterations() * Run * BlockBits);
    state.counters["x_without"] = std::chrono::duration<double>(with).count() /
                                  std::chrono::duration<double>(without).count();
}
BENCHMARK(BM_Detail)->ArgName("snr")->Arg(14)->Arg(18)->UseManualTime();

// The Lorentzian channel at density 2 through its 11-tap equaliser, with all
// three detectors, at 23 dB: there its fixed threshold errs about as often as
// the ideal channel's at 16 dB (1e-3), so the detectors do the same work and
// the difference is the channel's.
void BM_Lorentzian(benchmark::State& state, double jitter) {
    constexpr double LorentzianSnrDb = 23;
    PointPlan plan;
    plan.Key = PointKey(1, LorentzianSnrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(LorentzianSnrDb));
    plan.Channel = {.Model = ChannelModel::Lorentzian, .Density = 2, .EqualiserTaps = 11, .Jitter = jitter};
    plan.EqualiserDesign = DesignEqualiser(plan.Channel, SigmaForSnr(LorentzianSnrDb));
    BlockSimulator simulator(plan);
    std::uint64_t block = 0;
    for (auto _ : state) benchmark::DoNotOptimize(simulator.Run(block++));
    state.SetItemsProcessed(state.iterations() * BlockBits);
}
BENCHMARK_CAPTURE(BM_Lorentzian, all_three, 0.0);
BENCHMARK_CAPTURE(BM_Lorentzian, all_three_jitter, 0.05);

// One SNR point of 512 blocks (33.5 million bits) with all three detectors,
// through the engine and its threads, timed by the clock on the wall. A
// point's first batches are small (1, 2, 4, ... blocks), so a short point
// would understate what the second thread brings to a long one.
void BM_Point(benchmark::State& state) {
    EngineSettings settings;
    settings.Threads = static_cast<int>(state.range(0));
    settings.MaxBits = 512ull * BlockBits;
    settings.TargetErrors = ~0ull;
    Engine engine(settings);
    for (auto _ : state) benchmark::DoNotOptimize(RunPoint(engine, SnrDb));
    state.SetItemsProcessed(state.iterations() * settings.MaxBits);
}
BENCHMARK(BM_Point)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The yardstick of the second thread: the same point run twice at once, by
// two engines of one thread each that share nothing. What they reach
// together is what the machine gives two cores, whatever its cores share;
// the two-thread engine should come close.
void BM_IndependentPair(benchmark::State& state) {
    EngineSettings settings;
    settings.Threads = 1;
    settings.MaxBits = 512ull * BlockBits;
    settings.TargetErrors = ~0ull;
    Engine first(settings), second(settings);
    for (auto _ : state) {
        std::thread other([&] { benchmark::DoNotOptimize(RunPoint(second, SnrDb)); });
        benchmark::DoNotOptimize(RunPoint(first, SnrDb));
        other.join();
    }
    state.SetItemsProcessed(state.iterations() * 2 * settings.MaxBits);
}
BENCHMARK(BM_IndependentPair)->UseRealTime()->Unit(benchmark::kMillisecond);

// Importance sampling, one thread: biased blocks per counted bit, at the
// points of the speed targets.
void BM_Biased(benchmark::State& state, DetectorKind kind, double snrDb) {
    EngineSettings settings;
    const std::unique_ptr<BiasedBlocks> blocks = MakeBiasedBlocks(kind, MakeBiasPlan(settings, kind, snrDb));
    std::uint64_t block = 0;
    for (auto _ : state) benchmark::DoNotOptimize(blocks->Run(block++));
    state.SetItemsProcessed(state.iterations() * BlockBits);
}
BENCHMARK_CAPTURE(BM_Biased, threshold_24dB, DetectorKind::Threshold, 24.0);
BENCHMARK_CAPTURE(BM_Biased, viterbi_20dB, DetectorKind::Viterbi, 20.0);

constexpr double Precision = 0.1;

// A whole point to +-10 % by importance sampling on one thread, timed by the
// wall clock. Plain Monte Carlo reaches that precision at about
// (1.96 / 0.1)^2 error events, so at least that many errors.
void BM_ToPrecision(benchmark::State& state, DetectorKind kind, double snrDb) {
    EngineSettings settings;
    settings.Threads = 1;
    settings.Method = SamplingMethod::Importance;
    settings.Precision = Precision;
    Engine engine(settings);
    WeightedEstimate e;
    for (auto _ : state) e = RunImportanceSampling(engine, kind, snrDb);
    if (e.Reason != StopReason::Precision || !e.Interval) {
        state.SkipWithError("the precision was not reached");
        return;
    }
    state.counters["ber"] = e.Ber;
    state.counters["bits"] = static_cast<double>(e.Bits);
    state.counters["mc_bits"] = std::pow(1.96 / Precision, 2) / e.Ber;
}
BENCHMARK_CAPTURE(BM_ToPrecision, threshold_24dB, DetectorKind::Threshold, 24.0)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToPrecision, viterbi_20dB, DetectorKind::Viterbi, 20.0)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToPrecision, viterbi_22dB, DetectorKind::Viterbi, 22.0)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// Any target's Viterbi detector to +-10 % at about 1e-12, one thread, on
// its ideal channel (density 0) or on the Lorentzian channel behind the
// equaliser: the goal is 10 s a point.
void BM_TargetToPrecision(benchmark::State& state, const char* target, double density, double snrDb) {
    EngineSettings settings;
    settings.PrTarget = *ParseTarget(target);
    settings.Detectors = {false, false, true};
    settings.ViterbiDelay = DefaultViterbiDelay(settings.PrTarget);
    if (density > 0) {
        settings.Channel.Model = ChannelModel::Lorentzian;
        settings.Channel.Density = density;
    }
    settings.Threads = 1;
    settings.Method = SamplingMethod::Importance;
    settings.Precision = Precision;
    Engine engine(settings);
    WeightedEstimate e;
    for (auto _ : state) e = RunImportanceSampling(engine, DetectorKind::Viterbi, snrDb);
    if (e.Reason != StopReason::Precision || !e.Interval) {
        state.SkipWithError("the precision was not reached");
        return;
    }
    state.counters["ber"] = e.Ber;
    state.counters["bits"] = static_cast<double>(e.Bits);
}
BENCHMARK_CAPTURE(BM_TargetToPrecision, epr4_17dB, "epr4", 0.0, 17.24)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TargetToPrecision, e2pr4_15dB, "e2pr4", 0.0, 15.06)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TargetToPrecision, pr4_d3_31_8dB, "pr4", 3.0, 31.8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TargetToPrecision, epr4_d3_30dB, "epr4", 3.0, 30.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TargetToPrecision, e2pr4_d3_29_6dB, "e2pr4", 3.0, 29.6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TargetToPrecision, gpr5_d3_28_6dB, "gpr:5", 3.0, 28.6)->UseRealTime()->Unit(benchmark::kMillisecond);

// The relative half-width of the interval after a fixed 64 blocks (4.2
// million counted bits): not a time but a property of the bias, so run once.
void BM_FixedSamples(benchmark::State& state, DetectorKind kind, double snrDb) {
    EngineSettings settings;
    settings.Threads = 1;
    settings.Method = SamplingMethod::Importance;
    settings.Precision = 1e-9;  // never reached: the 64 blocks decide
    settings.MaxBits = 64 * BlockBits;
    Engine engine(settings);
    WeightedEstimate e;
    for (auto _ : state) e = RunImportanceSampling(engine, kind, snrDb);
    state.counters["ber"] = e.Ber;
    state.counters["relative"] = e.Interval ? (e.Interval->High - e.Interval->Low) / 2 / e.Ber : 0;
}
BENCHMARK_CAPTURE(BM_FixedSamples, threshold_18dB, DetectorKind::Threshold, 18.0)->Iterations(1);
BENCHMARK_CAPTURE(BM_FixedSamples, threshold_24dB, DetectorKind::Threshold, 24.0)->Iterations(1);
BENCHMARK_CAPTURE(BM_FixedSamples, viterbi_18dB, DetectorKind::Viterbi, 18.0)->Iterations(1);
BENCHMARK_CAPTURE(BM_FixedSamples, viterbi_20dB, DetectorKind::Viterbi, 20.0)->Iterations(1);
BENCHMARK_CAPTURE(BM_FixedSamples, viterbi_22dB, DetectorKind::Viterbi, 22.0)->Iterations(1);
BENCHMARK_CAPTURE(BM_FixedSamples, viterbi_24dB, DetectorKind::Viterbi, 24.0)->Iterations(1);

// Passes every run on to the console and keeps each one's time per item, or
// its wall time and counters; the tables give the median of each
// benchmark's repetitions. This machine's speed drifts from minute to
// minute, so run with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0) {
                samples_[name].push_back(1e9 / items->second.value);
            } else {
                seconds_[name].push_back(run.GetAdjustedRealTime() / 1e3);  // in milliseconds
                for (const auto& [counter, value] : run.counters) counters_[name][counter] = value.value;
            }
            const auto ratio = run.counters.find("x_without");
            if (ratio != run.counters.end()) ratios_[run.benchmark_name()].push_back(ratio->second.value);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& [name, values] : samples_) {
            std::sort(values.begin(), values.end());
            nsPerItem_[name] = values[values.size() / 2];
        }
        for (auto& [name, values] : ratios_) {
            std::sort(values.begin(), values.end());
            std::printf("%s: events and margins cost %+.1f %% (median of %zu; %+.1f to %+.1f)\n", name.c_str(),
                        100 * (values[values.size() / 2] - 1), values.size(), 100 * (values.front() - 1),
                        100 * (values.back() - 1));
        }
        const std::string yardstick = std::string("BM_Noise/") +
                                      (SimdSupported(Simd::Avx512) ? "avx512"
                                       : SimdSupported(Simd::Avx2) ? "avx2"
                                                                   : "portable");
        if (!nsPerItem_.count(yardstick)) return;
        const double floor = nsPerItem_[yardstick];
        std::printf("\n| Benchmark | ns per bit | Mb/s | x noise (%s) |\n|---|---:|---:|---:|\n",
                    yardstick.c_str());
        for (const auto& [name, ns] : nsPerItem_) {
            std::printf("| %s | %.2f | %.0f | %.2f |\n", name.c_str(), ns, 1e3 / ns, ns / floor);
        }
        const auto ideal = nsPerItem_.find("BM_Channel/all_three");
        const auto lorentzian = nsPerItem_.find("BM_Lorentzian/all_three");
        if (ideal != nsPerItem_.end() && lorentzian != nsPerItem_.end()) {
            std::printf("\nThe Lorentzian channel against the ideal one, all three detectors: %.2f times the time "
                        "per bit\n",
                        lorentzian->second / ideal->second);
        }
        const auto one = nsPerItem_.find("BM_Point/1/real_time");
        const auto two = nsPerItem_.find("BM_Point/2/real_time");
        const auto pair = nsPerItem_.find("BM_IndependentPair/real_time");
        if (one != nsPerItem_.end() && two != nsPerItem_.end()) {
            std::printf("\nTwo threads against one: %.2f times the rate\n", one->second / two->second);
        }
        if (pair != nsPerItem_.end() && two != nsPerItem_.end()) {
            std::printf("Two threads against two independent engines: %.2f times their rate\n",
                        pair->second / two->second);
        }
        ImportanceTables(floor);
    }

private:
    // A point to the precision beside Monte Carlo at the speed of the same
    // run's blocks, and the relative error at fixed samples.
    void ImportanceTables(double floor) {
        std::printf("\n| Point to +-10 %% | BER | bits | seconds | x noise for the bits | Monte Carlo: at least bits "
                    "| seconds | speed-up |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
        for (auto& [name, values] : seconds_) {
            if (!name.starts_with("BM_ToPrecision/")) continue;
            std::sort(values.begin(), values.end());
            const double seconds = values[values.size() / 2];
            const std::map<std::string, double>& c = counters_[name];
            const char* counted =
                name.find("viterbi") != std::string::npos ? "BM_Channel/viterbi" : "BM_Channel/threshold";
            if (!nsPerItem_.count(counted)) continue;
            const double mcSeconds = c.at("mc_bits") * nsPerItem_[counted] * 1e-9;
            std::printf("| %s | %.3g | %.3g | %.3f | %.0f | %.2g | %.2g (%.2g years) | %.2g |\n",
                        name.substr(0, name.rfind('/')).c_str(), c.at("ber"), c.at("bits"), seconds,
                        seconds / (c.at("bits") * floor * 1e-9), c.at("mc_bits"), mcSeconds,
                        mcSeconds / (365.25 * 86400), mcSeconds / seconds);
        }
        std::printf("\n| 64 blocks (4.2 million bits) | BER | relative half-width |\n|---|---:|---:|\n");
        for (const auto& [name, c] : counters_) {
            if (!name.starts_with("BM_FixedSamples/")) continue;
            std::printf("| %s | %.3g | %.3f |\n", name.substr(0, name.rfind('/')).c_str(), c.at("ber"),
                        c.at("relative"));
        }
    }

    std::map<std::string, std::vector<double>> samples_, ratios_;
    std::map<std::string, double> nsPerItem_;
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, std::array<bool, DetectorKinds>> detectorSets[] = {
        {"sliding", {true, false, false}},
        {"threshold", {false, true, false}},
        {"viterbi", {false, false, true}},
        {"all_three", {true, true, true}}};
    for (const auto& [name, detectors] : detectorSets) {
        for (Simd simd : {Simd::Portable, Simd::Sse2, Simd::Avx2, Simd::Avx512}) {
            std::string lanes = SimdName(simd);
            std::erase(lanes, '-');
            for (bool detail : {false, true}) {
                if (detail && simd != Simd::Avx2 && simd != Simd::Avx512) continue;
                const std::string full = "BM_Bundle/" + std::string(name) + (detail ? "_detail/" : "/") + lanes;
                benchmark::RegisterBenchmark(full.c_str(), BM_Bundle, detectors, simd, detail);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
