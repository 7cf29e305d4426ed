// The error-rate engine per bit, beside its yardstick: the Gaussian noise
// alone, the one stage no detector can do without. Ends with a Markdown
// table of the rates and their ratios to the yardstick.
#include "ber/block.h"
#include "ber/engine.h"
#include "ber/gaussian.h"
#include "ber/theory.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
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

// Whole blocks of the channel with the chosen detectors, one thread: data
// bits, precoder, noise, channel, the detectors and the error count.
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
    for (auto _ : state) benchmark::DoNotOptimize(engine.RunPoint(SnrDb));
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
        std::thread other([&] { benchmark::DoNotOptimize(second.RunPoint(SnrDb)); });
        benchmark::DoNotOptimize(first.RunPoint(SnrDb));
        other.join();
    }
    state.SetItemsProcessed(state.iterations() * 2 * settings.MaxBits);
}
BENCHMARK(BM_IndependentPair)->UseRealTime()->Unit(benchmark::kMillisecond);

// Passes every run on to the console and keeps each one's time per item; the
// table gives the median of each benchmark's repetitions. This machine's
// speed drifts from minute to minute, so run with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0) {
                samples_[run.benchmark_name()].push_back(1e9 / items->second.value);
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
    }

private:
    std::map<std::string, std::vector<double>> samples_, ratios_;
    std::map<std::string, double> nsPerItem_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
