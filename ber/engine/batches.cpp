#include "ber/engine/batches.h"

#include <algorithm>
#include <atomic>

Batches::Batches(std::uint64_t maxBlocks, int maxBatchBlocks, int rank, int processes)
    : maxBlocks_(maxBlocks),
      maxBatchBlocks_(static_cast<std::uint64_t>(maxBatchBlocks)),
      rank_(static_cast<std::uint64_t>(rank)),
      processes_(static_cast<std::uint64_t>(processes)) {
    Begin();
}

void Batches::Begin() {
    size_ = std::min(batch_, maxBlocks_ - first_);
    mine_ = size_ > rank_ ? (size_ - rank_ + processes_ - 1) / processes_ : 0;
}

bool Batches::Run(const std::function<void(const Job&)>& onWorkers, const std::function<bool()>& cancelled,
                  const std::function<void(int, std::uint64_t)>& job) const {
    return RunBundles(1, onWorkers, cancelled, [&](int worker, std::uint64_t j, std::uint64_t) { job(worker, j); });
}

bool Batches::RunBundles(std::uint64_t bundle, const std::function<void(const Job&)>& onWorkers,
                         const std::function<bool()>& cancelled,
                         const std::function<void(int, std::uint64_t, std::uint64_t)>& job) const {
    const std::uint64_t bundles = (mine_ + bundle - 1) / bundle;
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> abandoned{false};
    onWorkers([&](int worker) {
        for (;;) {
            if (cancelled()) {
                abandoned = true;
                return;
            }
            const std::uint64_t b = next.fetch_add(1);
            if (b >= bundles) return;
            const std::uint64_t j = b * bundle;
            job(worker, j, std::min(bundle, mine_ - j));
        }
    });
    return !abandoned;
}

std::optional<Batches::End> Batches::Next(bool reached, bool outOfTime) {
    first_ += size_;
    if (reached) return End::Reached;
    if (first_ >= maxBlocks_) return End::BitLimit;
    if (outOfTime) return End::TimeLimit;
    batch_ = std::min(2 * batch_, maxBatchBlocks_);
    Begin();
    return std::nullopt;
}
