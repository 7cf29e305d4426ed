// The batches of a point, as Monte Carlo and importance sampling both run
// them. Batch k holds 2^k blocks, at most maxBatchBlocks, up to maxBlocks in
// all; each process runs the blocks at places Rank, Rank + Size, ... of a
// batch, its workers taking them as they free up; and the stop rules are
// looked at only once a whole batch has been added up over the team.
#pragma once

#include "ber/engine.h"

#include <cstdint>
#include <functional>
#include <optional>

class Batches {
public:
    Batches(std::uint64_t maxBlocks, int maxBatchBlocks, const Cooperation& team);

    std::uint64_t Size() const { return size_; }  // the blocks of the batch under way
    std::uint64_t Mine() const { return mine_; }  // this process's share of them
    // The place in the batch of this process's j-th block, and its number.
    std::uint64_t Place(std::uint64_t j) const { return j * team_.Size + team_.Rank; }
    std::uint64_t Block(std::uint64_t j) const { return first_ + Place(j); }

    // Runs job(worker, j) for each of this process's blocks of the batch on
    // the engine's workers; false when `cancelled` cut it short.
    bool Run(Engine& engine, const std::function<bool()>& cancelled,
             const std::function<void(int worker, std::uint64_t j)>& job) const;

    // After a whole batch, not interrupted: why the run stops (`reached` its
    // rule, the bit limit, `outOfTime`), or empty, and then the next batch
    // is under way.
    std::optional<StopReason> Next(bool reached, StopReason reachedReason, bool outOfTime);

private:
    void Begin();

    std::uint64_t maxBlocks_;
    std::uint64_t maxBatchBlocks_;
    const Cooperation& team_;
    std::uint64_t first_ = 0;
    std::uint64_t batch_ = 1;  // the size a batch would have without the limit
    std::uint64_t size_ = 0;
    std::uint64_t mine_ = 0;
};
