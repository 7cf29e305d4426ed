/*
 * Deals a run's blocks out in growing batches: Begin sizes a batch and this process's share, Run
 * drains that share through one shared counter, and Next moves on or gives the stop reason.
 */
#include "ber/batches.h"

#include <algorithm>
#include <atomic>

Batches::Batches(std::uint64_t maxBlocks, int maxBatchBlocks, const Cooperation& team)
    : maxBlocks_(maxBlocks), maxBatchBlocks_(static_cast<std::uint64_t>(maxBatchBlocks)), team_(team) {
    Begin();
}

void Batches::Begin() {
    size_ = std::min(batch_, maxBlocks_ - first_);
    const auto rank = static_cast<std::uint64_t>(team_.Rank);
    // Rounds up, so 8 blocks over 3 ranks split 3, 3, 2; the test keeps the unsigned subtraction
    // from wrapping.
    mine_ = size_ > rank ? (size_ - rank + team_.Size - 1) / team_.Size : 0;
}

bool Batches::Run(Engine& engine, const std::function<bool()>& cancelled,
                  const std::function<void(int, std::uint64_t)>& job) const {
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> abandoned{false};
    engine.RunOnWorkers([&](int worker) {
        for (;;) {
            // Asked before a block is taken, so one already begun is finished.
            if (cancelled()) {
                abandoned = true;
                return;
            }
            const std::uint64_t j = next.fetch_add(1);
            if (j >= mine_) return;
            job(worker, j);
        }
    });
    return !abandoned;
}

std::optional<StopReason> Batches::Next(bool reached, StopReason reachedReason, bool outOfTime) {
    // Adding size_, not batch_, keeps first_ from passing maxBlocks_.
    first_ += size_;
    if (reached) return reachedReason;
    if (first_ >= maxBlocks_) return StopReason::BitLimit;
    if (outOfTime) return StopReason::TimeLimit;
    batch_ = std::min(2 * batch_, maxBatchBlocks_);
    Begin();
    return std::nullopt;
}
