// The batches of a point, as Monte Carlo and importance sampling both run
// them. Batch k holds 2^k blocks, at most maxBatchBlocks, up to maxBlocks in
// all; each of the processes that share the point runs the blocks at places
// rank, rank + processes, ... of a batch, its workers taking them as they
// free up, one at a time or in bundles of consecutive ones of the share
// (always the same bundles, whichever worker takes them); and the stop rules are looked at only once a whole batch has
// been added up over the processes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class Batches {
public:
    Batches(std::uint64_t maxBlocks, int maxBatchBlocks, int rank, int processes);

    std::uint64_t Size() const { return size_; }  // the blocks of the batch under way
    std::uint64_t Mine() const { return mine_; }  // this process's share of them
    // The place in the batch of this process's j-th block, and its number.
    std::uint64_t Place(std::uint64_t j) const { return j * processes_ + rank_; }
    std::uint64_t Block(std::uint64_t j) const { return first_ + Place(j); }

    // Runs job(worker, j) for each of this process's blocks of the batch,
    // through `onWorkers`, which runs a job on every worker; false when
    // `cancelled` cut it short.
    using Job = std::function<void(int worker)>;
    bool Run(const std::function<void(const Job&)>& onWorkers, const std::function<bool()>& cancelled,
             const std::function<void(int worker, std::uint64_t j)>& job) const;
    // The same in bundles: job(worker, j, n) for this process's blocks j ...
    // j + n - 1, bundle after bundle of `bundle` blocks from the share's
    // first, the last one short where the share is not a multiple of it.
    bool RunBundles(std::uint64_t bundle, const std::function<void(const Job&)>& onWorkers,
                    const std::function<bool()>& cancelled,
                    const std::function<void(int worker, std::uint64_t j, std::uint64_t n)>& job) const;

    // After a whole batch, not interrupted: why the run ends (its own rule
    // `reached`, the bit limit, `outOfTime`, in that order), or empty, and
    // then the next batch is under way.
    enum class End { Reached, BitLimit, TimeLimit };
    std::optional<End> Next(bool reached, bool outOfTime);

private:
    void Begin();

    std::uint64_t maxBlocks_;
    std::uint64_t maxBatchBlocks_;
    std::uint64_t rank_;
    std::uint64_t processes_;
    std::uint64_t first_ = 0;
    std::uint64_t batch_ = 1;  // the size a batch would have without the limit
    std::uint64_t size_ = 0;
    std::uint64_t mine_ = 0;
};
