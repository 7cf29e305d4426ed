// Every whole-buffer pixel operation on a 512 x 320 bitmap, the size of the
// scope's trace, each beside a yardstick over the same bytes: memmove (the
// same move, done on the whole block) for the scrolls and rotations, memcpy
// for everything else. The routine and its yardstick take turns, call by
// call, so that whatever else the machine is doing weighs on both alike; each
// benchmark reports the routine's time and bytes per second, the yardstick's
// time ("yardstick_us") and the ratio of the two ("x_memcpy" or
// "x_memmove"). Every routine whose code differs between the vector lanes
// runs once on each set of lanes that the processor offers; the run ends with
// a table of the best-call ratios, one column per set of lanes. Built twice,
// against the library as the program gets it and against the one built with
// the portable path forced.
#include "raster/buffers/lanes.h"
#include "raster/raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using byte_lanes::Lanes;

constexpr int Width = 512;
constexpr int Height = 320;
constexpr std::size_t Bytes = std::size_t{Width} * Height;

// A bitmap laid out as the image surface lays out its bitmaps, starting on a
// cache line.
class Bitmap {
public:
    Bitmap(int width, int height)
        : storage_(static_cast<std::size_t>(width) * height + CacheLine), rows_(height) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        std::uint8_t* start = storage_.data() + (CacheLine - address % CacheLine) % CacheLine;
        for (int y = 0; y < height; ++y) rows_[y] = start + static_cast<std::size_t>(width) * y;
    }
    RowTable Rows() const { return rows_.data(); }
    std::uint8_t* Data() const { return rows_[0]; }

    // Random pixels, so that no rule meets only one kind of value.
    void Randomize(unsigned seed) {
        std::mt19937 random(seed);
        for (auto& p : storage_) p = static_cast<std::uint8_t>(random());
    }

private:
    static constexpr std::size_t CacheLine = 64;
    std::vector<std::uint8_t> storage_;
    std::vector<std::uint8_t*> rows_;
};

// One set of bitmaps for the whole run. How fast a block of this size moves
// depends on where it happens to lie in memory (by up to a factor of two on
// the machine of bench/README.md), so every routine and every yardstick work
// on the same blocks, refilled with the same pixels before each benchmark.
struct Workspace {
    Bitmap first{Width, Height + 1};  // the spare row is for Zoom2x
    Bitmap second{Width, Height + 1};
    Bitmap half{Width / 2, Height / 2};
    Bitmap scratch{Width, Height};

    static Workspace& Refilled() {
        static Workspace shared;
        shared.first.Randomize(1);
        shared.second.Randomize(2);
        shared.half.Randomize(3);
        return shared;
    }
};

using Call = std::function<void()>;

void Measure(benchmark::State& state, const char* yardstickName, const Call& routine,
             const Call& yardstick) {
    using Clock = std::chrono::steady_clock;
    Clock::duration routineTime{};
    Clock::duration yardstickTime{};
    Clock::duration routineBest = Clock::duration::max();
    Clock::duration yardstickBest = Clock::duration::max();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        routine();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        yardstick();
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        routineTime += t1 - t0;
        yardstickTime += t2 - t1;
        routineBest = std::min(routineBest, t1 - t0);
        yardstickBest = std::min(yardstickBest, t2 - t1);
    }
    using Micro = std::chrono::duration<double, std::micro>;
    const double calls = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes));
    state.counters["yardstick_us"] = Micro(yardstickTime).count() / calls;
    state.counters["best_us"] = Micro(routineBest).count();
    state.counters["yardstick_best_us"] = Micro(yardstickBest).count();
    state.counters[std::string("x_") + yardstickName] =
        Micro(routineTime).count() / Micro(yardstickTime).count();
    state.counters[std::string("best_x_") + yardstickName] =
        Micro(routineBest).count() / Micro(yardstickBest).count();
    state.SetLabel(yardstickName);
}

// Whether a routine's code differs between the vector lanes. The scrolls,
// the rotations and CopyRows move memory with memmove on all of them.
enum class Lanewise { Yes, No };

// Registers `body` as "name/lanes" on every set of lanes offered, or once on
// the lanes the routines start on.
void Register(const char* name, Lanewise lanewise,
              const std::function<void(benchmark::State&)>& body) {
    const Lanes start = byte_lanes::ActiveLanes();
    for (const Lanes lanes : byte_lanes::AllLanes) {
        if (!byte_lanes::Offered(lanes) || (lanewise == Lanewise::No && lanes != start)) continue;
        const std::string fullName = std::string(name) + "/" + byte_lanes::Name(lanes);
        benchmark::RegisterBenchmark(fullName.c_str(), [lanes, body](benchmark::State& state) {
            byte_lanes::UseLanes(lanes);
            body(state);
        })->UseManualTime();
    }
}

// One bitmap changed in place, beside a memcpy of it to a scratch block.
void RegisterInPlace(const char* name, std::function<void(RowTable)> op) {
    Register(name, Lanewise::Yes, [op](benchmark::State& state) {
        const Workspace& w = Workspace::Refilled();
        Measure(
            state, "memcpy", [&] { op(w.first.Rows()); },
            [&] { std::memcpy(w.scratch.Data(), w.first.Data(), Bytes); });
    });
}

// Two bitmaps, `op` taking the source first, beside a memcpy from the source
// to the destination.
void RegisterPair(const char* name, Lanewise lanewise, std::function<void(RowTable, RowTable)> op) {
    Register(name, lanewise, [op](benchmark::State& state) {
        const Workspace& w = Workspace::Refilled();
        Measure(
            state, "memcpy", [&] { op(w.first.Rows(), w.second.Rows()); },
            [&] { std::memcpy(w.second.Data(), w.first.Data(), Bytes); });
    });
}

// A row scroll beside the memmove that shifts the whole block the same way:
// `shift` bytes toward the start when negative, toward the end when positive.
void RegisterScroll(const char* name, int shift, void (*op)(RowTable, int, int)) {
    Register(name, Lanewise::No, [shift, op](benchmark::State& state) {
        const Workspace& w = Workspace::Refilled();
        const std::size_t distance = static_cast<std::size_t>(shift < 0 ? -shift : shift);
        std::uint8_t* to = w.first.Data() + (shift < 0 ? 0 : distance);
        const std::uint8_t* from = w.first.Data() + (shift < 0 ? distance : 0);
        Measure(
            state, "memmove", [&] { op(w.first.Rows(), Height, Width); },
            [&] { std::memmove(to, from, Bytes - distance); });
    });
}

void RegisterAll() {
    RegisterInPlace("FadeUp1", [](RowTable r) { FadeUp1(r, Height); });
    RegisterInPlace("FadeDown1", [](RowTable r) { FadeDown1(r, Height); });
    RegisterInPlace("FadeUpBy", [](RowTable r) { FadeUpBy(r, Height, 7); });
    RegisterInPlace("FadeDownBy", [](RowTable r) { FadeDownBy(r, Height, 7); });
    RegisterInPlace("FadeUpToCeiling", [](RowTable r) { FadeUpToCeiling(r, Height, 10, 200); });
    RegisterInPlace("FadeDownExceptAbove",
                    [](RowTable r) { FadeDownExceptAbove(r, Height, 5, 200); });
    RegisterInPlace("DoublePixels", [](RowTable r) { DoublePixels(r, Height); });
    RegisterInPlace("HalvePixels", [](RowTable r) { HalvePixels(r, Height); });
    RegisterInPlace("FadeRamps8", [](RowTable r) { FadeRamps8(r, Height); });
    RegisterInPlace("FadeRamps16", [](RowTable r) { FadeRamps16(r, Height); });
    RegisterInPlace("FadeRamps32", [](RowTable r) { FadeRamps32(r, Height); });
    // One call per 8-byte group, across the whole bitmap.
    RegisterInPlace("FadeRamps32Block", [](RowTable r) {
        for (std::size_t i = 0; i < Bytes; i += 8) FadeRamps32Block(r[0] + i);
    });
    RegisterInPlace("PaintNonZero", [](RowTable r) { PaintNonZero(r, Height, 9); });

    RegisterPair("CopyRows", Lanewise::No, [](RowTable s, RowTable d) { CopyRows(d, s, Height); });
    RegisterPair("CopyRowsKeyed", Lanewise::Yes,
                 [](RowTable s, RowTable d) { CopyRowsKeyed(d, s, Height, 0); });
    RegisterPair("StencilNonZero", Lanewise::Yes,
                 [](RowTable s, RowTable d) { StencilNonZero(s, d, Height, 9); });
    RegisterPair("MoveRows", Lanewise::Yes, [](RowTable s, RowTable d) { MoveRows(s, d, Height); });
    // A 256 x 160 picture enlarged to fill the 512 x 320 bitmap, which has a
    // spare row above for the top odd row to read; the yardstick fills the
    // same 512 x 320 bytes by memcpy.
    Register("Zoom2x", Lanewise::Yes, [](benchmark::State& state) {
        const Workspace& w = Workspace::Refilled();
        Measure(
            state, "memcpy", [&] { Zoom2x(w.half.Rows(), w.first.Rows(), Height / 2); },
            [&] { std::memcpy(w.first.Data(), w.scratch.Data(), Bytes); });
    });

    RegisterScroll("ScrollRowsLeft1", -1, ScrollRowsLeft1);
    RegisterScroll("ScrollRowsLeft2", -2, ScrollRowsLeft2);
    RegisterScroll("ScrollRowsRight1", 1, ScrollRowsRight1);
    RegisterScroll("ScrollRowsRight2", 2, ScrollRowsRight2);
    RegisterScroll("RotateRowsLeft1", -1, RotateRowsLeft1);
    RegisterScroll("RotateRowsLeft2", -2, RotateRowsLeft2);
    RegisterScroll("RotateRowsRight1", 1, RotateRowsRight1);
    RegisterScroll("RotateRowsRight2", 2, RotateRowsRight2);
    RegisterScroll("ScrollStreamLeft1", -1, ScrollStreamLeft1);

    // Every 8-pixel strip of the bitmap, bottom to top.
    RegisterInPlace("BrightenStrip8", [](RowTable r) {
        for (int x = 0; x < Width; x += 8) BrightenStrip8(r, x, 0, Height - 1, 1);
    });
    RegisterInPlace("BrightenStrip8Double", [](RowTable r) {
        for (int x = 0; x < Width; x += 8) BrightenStrip8Double(r, x, 0, Height - 1, 1);
    });
}

// The console report followed by a table in the form bench/README.md shows:
// for each routine the best single call over the best call of its yardstick,
// on each set of lanes.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string yardstick = run.report_label;
            const auto counter = [&](const std::string& name) {
                const auto found = run.counters.find(name);
                return found != run.counters.end() ? found->second.value : 0.0;
            };
            // "Routine/lanes"
            const std::string& fullName = run.run_name.function_name;
            const std::size_t slash = fullName.find('/');
            const std::string routine = fullName.substr(0, slash);
            const std::string lanes = fullName.substr(slash + 1);
            if (rows_.empty() || rows_.back().name != routine) {
                rows_.push_back({routine, yardstick, 0, {}});
            }
            Row& row = rows_.back();
            const double yardstickBest = counter("yardstick_best_us");
            if (row.yardstickBest == 0 || yardstickBest < row.yardstickBest) {
                row.yardstickBest = yardstickBest;
            }
            row.bestRatio[lanes] = counter("best_x_" + yardstick);
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override {
        std::printf("\nBest call over the yardstick's best call, %d x %d bitmap (%zu bytes)\n\n",
                    Width, Height, Bytes);
        std::printf("| Routine | Yardstick | Its best (us) |");
        for (const Lanes lanes : byte_lanes::AllLanes) {
            if (byte_lanes::Offered(lanes)) std::printf(" %s |", byte_lanes::Name(lanes));
        }
        std::printf("\n|---|---|---:|");
        for (const Lanes lanes : byte_lanes::AllLanes) {
            if (byte_lanes::Offered(lanes)) std::printf("---:|");
        }
        std::printf("\n");
        for (const Row& row : rows_) {
            std::printf("| %s | %s | %.2f |", row.name.c_str(), row.yardstick.c_str(),
                        row.yardstickBest);
            for (const Lanes lanes : byte_lanes::AllLanes) {
                if (!byte_lanes::Offered(lanes)) continue;
                const auto found = row.bestRatio.find(byte_lanes::Name(lanes));
                if (found != row.bestRatio.end()) {
                    std::printf(" %.2f |", found->second);
                } else {
                    std::printf(" |");
                }
            }
            std::printf("\n");
        }
        ConsoleReporter::Finalize();
    }

private:
    struct Row {
        std::string name;
        std::string yardstick;
        double yardstickBest = 0;
        std::map<std::string, double> bestRatio;  // by lanes
    };
    std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
