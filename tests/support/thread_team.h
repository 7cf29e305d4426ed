// A team of processes, played by threads: each runs its share of every batch
// in its own engine, and the sum meets at a barrier as MPI_Allreduce does.
#pragma once

#include "ber/engine/engine.h"

#include <barrier>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

class ThreadTeam {
public:
    explicit ThreadTeam(int size) : size_(size), barrier_(size), slots_(size) {}

    Cooperation Member(int rank) {
        return {rank, size_, [this, rank](std::span<std::uint64_t> values) {
                    slots_[rank].assign(values.begin(), values.end());
                    barrier_.arrive_and_wait();
                    for (std::size_t i = 0; i < values.size(); ++i) {
                        values[i] = 0;
                        for (const auto& slot : slots_) values[i] += slot[i];
                    }
                    barrier_.arrive_and_wait();
                }};
    }

    // Runs `member` once for each member of a team of `size`, each on a
    // thread of its own, and waits for all.
    static void Play(int size, const std::function<void(const Cooperation&)>& member) {
        ThreadTeam team(size);
        std::vector<std::thread> threads;
        for (int rank = 0; rank < size; ++rank) {
            threads.emplace_back([&, rank] { member(team.Member(rank)); });
        }
        for (std::thread& t : threads) t.join();
    }

private:
    int size_;
    std::barrier<> barrier_;
    std::vector<std::vector<std::uint64_t>> slots_;
};
