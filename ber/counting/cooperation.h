// The processes that share a run, as the counts see them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Several processes sharing the blocks of every batch: this one runs the
// blocks whose place in the batch is Rank modulo Size, and Sum adds up a
// batch's counts over all the processes, element by element, in place.
struct Cooperation {
    int Rank = 0;
    int Size = 1;
    std::function<void(std::span<std::uint64_t>)> Sum;
};
