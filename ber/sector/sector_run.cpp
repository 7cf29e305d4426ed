/*
 * Simulates whole sectors from random user bytes through encoding, channel, detection and
 * decoding, and counts what goes wrong at each stage. RunSectors builds one plan for the point,
 * gives each engine worker its own SectorWorker, and runs batches of consecutively numbered
 * sectors. Workers write to separate tallies, which are summed between batches, where the stop
 * rules are also applied.
 */
#include "ber/sector/sector_run.h"

#include "ber/blocks/block.h"
#include "ber/blocks/coded_data.h"
#include "ber/coding/rll_code.h"
#include "ber/theory/theory.h"
#include "channel/equaliser.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Sectors are blocks from here on: far beyond any point's Monte Carlo
// blocks (at most 1e15 bits, 2^34 blocks).
constexpr std::uint64_t SectorBlockBase = std::uint64_t{1} << 48;
// Bounds the work done between two looks at the stop rules.
constexpr std::uint64_t MaxBatchSectors = 256;

// Holds one worker's simulator and buffers, reused from sector to sector. Run overwrites them, so
// an instance must serve one thread at a time.
class SectorWorker {
public:
    SectorWorker(const PointPlan& plan, const SectorCode& code)
        : plan_(plan), code_(code), simulator_(plan), user_(SectorBytes), written_(code.WrittenBytes()),
          read_(code.WrittenBytes()), decoded_(SectorBytes) {}

    void Run(std::uint64_t sector, SectorCounts& counts) {
        // The block number selects the random numbers, so a sector's data follow from the key and
        // its number, whichever worker runs it.
        const std::uint64_t block = SectorBlockBase + sector;
        DrawUserBytes(plan_.Key, block, user_);
        code_.Encode(user_, written_);
        const int bits = SectorChannelBits(code_, plan_.Code);
        simulator_.Run(block, bits, nullptr, written_);

        // Skips the warm-up bits, so that both spans start at the sector's first bit.
        const auto sent = simulator_.Data().subspan(WarmupBits, bits);
        const auto decided = simulator_.Decisions(DetectorKind::Viterbi).subspan(WarmupBits, bits);
        counts.ChannelErrors += CountErrors(sent, decided, &counts.Events);
        counts.ChannelBits += static_cast<std::uint64_t>(bits);

        if (plan_.Code == DataCode::Rll89) {
            counts.OutsideCode += static_cast<std::uint64_t>(Rll89DecodeBits(decided, read_));
        } else {
            // The loop below only sets bits, so the last sector's bytes must be cleared first.
            std::fill(read_.begin(), read_.end(), 0);
            // Packs the most significant bit first: bit 10 goes to byte 1 under mask 1 << 5.
            for (int b = 0; b < bits; ++b) read_[b / 8] |= static_cast<std::uint8_t>((decided[b] & 1u) << (7 - b % 8));
        }
        counts.UserBits += 8 * read_.size();
        // Compares before Decode, so these are the errors the Reed-Solomon code is given to
        // correct.
        for (std::size_t i = 0; i < read_.size(); ++i) {
            counts.UserErrors += static_cast<std::uint64_t>(std::popcount(static_cast<unsigned>(read_[i] ^ written_[i])));
        }

        const SectorDecoding decoding = code_.Decode(read_, decoded_);
        ++counts.Sectors;
        // Failed and Miscorrected exclude each other: the data are compared only when the decoder
        // reports success.
        if (decoding.Failed) {
            ++counts.Failed;
        } else if (decoded_ != user_) {
            ++counts.Miscorrected;
        }
    }

private:
    PointPlan plan_;
    // A reference, so the code must outlive the worker; RunSectors declares it before the workers.
    const SectorCode& code_;
    BlockSimulator simulator_;
    std::vector<std::uint8_t> user_, written_, read_, decoded_;
};

}  // namespace

SectorCounts& SectorCounts::operator+=(const SectorCounts& other) {
    Sectors += other.Sectors;
    Failed += other.Failed;
    Miscorrected += other.Miscorrected;
    ChannelBits += other.ChannelBits;
    ChannelErrors += other.ChannelErrors;
    Events += other.Events;
    UserBits += other.UserBits;
    UserErrors += other.UserErrors;
    OutsideCode += other.OutsideCode;
    return *this;
}

int SectorChannelBits(const SectorCode& code, DataCode dataCode) {
    // The run-length code writes Rll89CodeBits channel bits for each byte; otherwise the written
    // bits go out as they are.
    return dataCode == DataCode::Rll89 ? Rll89CodeBits * code.WrittenBytes() : code.WrittenBits();
}

SectorResult RunSectors(Engine& engine, double snrDb, const SectorSettings& sector, const RunControl& control) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    const EngineSettings& settings = engine.Settings();

    const SectorCode code(sector.T);
    SectorResult result;
    result.T = sector.T;
    result.WrittenBytes = code.WrittenBytes();
    result.ChannelBits = SectorChannelBits(code, settings.Code);

    PointPlan plan;
    plan.Key = PointKey(settings.Seed, snrDb);
    plan.Sigma = static_cast<float>(SigmaForSnr(snrDb));
    plan.Faults = settings.Faults;
    // Run reads only the Viterbi detector's decisions, so the others stay off.
    plan.Detectors = {false, false, true};
    plan.ViterbiDelay = settings.ViterbiDelay;
    plan.Channel = settings.Channel;
    plan.Code = settings.Code;
    // Must precede the workers' construction, since each copies the plan.
    if (plan.Channel.Lorentzian()) plan.EqualiserDesign = DesignEqualiser(plan.Channel, plan.Sigma);

    const int workers = engine.Threads();
    std::vector<std::unique_ptr<SectorWorker>> running;
    for (int w = 0; w < workers; ++w) running.push_back(std::make_unique<SectorWorker>(plan, code));
    std::vector<SectorCounts> shares(static_cast<std::size_t>(workers));

    // The bit limit becomes a number of whole sectors, at least one: 1,000,000 bits at 40,000 a
    // sector allow 25.
    const std::uint64_t maxSectors = std::min(
        sector.MaxSectors, std::max<std::uint64_t>(1, settings.MaxBits / static_cast<std::uint64_t>(result.ChannelBits)));
    const auto cancelled = [&] { return control.Cancel && control.Cancel->load(); };
    // Batches start small and double, so a point with many failures can stop early: 4 workers run
    // 8, 16, 32 and so on up to 256.
    std::uint64_t batch = std::min<std::uint64_t>(MaxBatchSectors, 2 * static_cast<std::uint64_t>(workers));
    for (;;) {
        // The sectors counted so far also give the next sector's number, as Run adds one for each.
        const std::uint64_t first = result.Counts.Sectors;
        const std::uint64_t n = std::min(batch, maxSectors - first);
        for (auto& share : shares) share = SectorCounts{};
        engine.RunOnWorkers([&](int worker) {
            // Workers take sectors in turn: with 3 workers and n = 8, worker 1 runs 1, 4 and 7.
            // Each writes only its own share, so no lock is needed.
            for (std::uint64_t i = static_cast<std::uint64_t>(worker); i < n; i += static_cast<std::uint64_t>(workers)) {
                if (cancelled()) return;
                running[static_cast<std::size_t>(worker)]->Run(first + i, shares[static_cast<std::size_t>(worker)]);
            }
        });
        // Drops the whole batch, as workers may have left gaps in it; the totals keep only the
        // batches before.
        if (cancelled()) {
            result.Reason = StopReason::Interrupted;
            break;
        }
        for (const SectorCounts& share : shares) result.Counts += share;
        if (control.Progress) {
            control.Progress->Bits = result.Counts.ChannelBits;
            // Progress shows failed sectors here, not bit errors.
            control.Progress->Errors[static_cast<int>(DetectorKind::Viterbi)] = result.Counts.Failed;
        }
        // The order of the tests decides the reason given when one batch meets several limits:
        // failures first, then the sector limit, then time.
        if (result.Counts.Failed >= sector.TargetFailures) {
            result.Reason = StopReason::Errors;
            break;
        }
        if (result.Counts.Sectors >= maxSectors) {
            result.Reason = StopReason::BitLimit;
            break;
        }
        if (settings.MaxSeconds > 0 && elapsed() >= settings.MaxSeconds) {
            result.Reason = StopReason::TimeLimit;
            break;
        }
        batch = std::min(2 * batch, MaxBatchSectors);
    }
    result.Seconds = elapsed();
    return result;
}
