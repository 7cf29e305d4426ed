// The random numbers of a run: Random123's Philox4x32-10, a counter-based
// generator. The key is the run's seed and the SNR point; the counter is a
// word index, the block, and the stream (what the numbers are for). So every
// number depends only on the seed, the point, the block and its place in the
// block, never on which thread or process draws it, nor in what order.
#pragma once

#include "ber/noise/simd.h"

#include <array>
#include <cstdint>

struct RandomKey {
    std::uint32_t Seed = 0;
    std::uint32_t Point = 0;
};

// The key of one SNR point: the seed and the bits of the SNR in dB as a
// single-precision number, so that a point gives the same counts in any
// sweep that contains it.
RandomKey PointKey(std::uint32_t seed, double snrDb);

// What a stream of numbers is for. Streams are independent of each other.
enum class Stream : std::uint32_t {
    Noise = 1,        // Gaussian noise, two words a sample pair
    NoiseTail = 2,    // more bits for the rare pairs far out in the tail
    DataBits = 3,     // the data bits, 128 a counter
    WanderPhase = 4,  // the baseline wander's phase, one a block
    Asperity = 5,     // the thermal asperities' strike times
    Jitter = 6,       // the Lorentzian channel's transition jitter, as Noise is drawn
    JitterTail = 7,   // and its tail words, as NoiseTail
    // Importance sampling's own numbers, apart from the Monte Carlo runs'.
    BiasChoice = 8,       // which bias a trial or a sample takes
    BiasedData = 9,       // the data bits, as DataBits
    BiasedNoise = 10,     // the noise before its shift, as Noise
    BiasedNoiseTail = 11,
    AsperityPast = 12,  // the level older asperities left before a block, one a block
};

using PhiloxWords = std::array<std::uint32_t, 4>;

// The four words of one counter, straight from Random123.
PhiloxWords PhiloxAt(RandomKey key, Stream stream, std::uint64_t block, std::uint32_t index);

// The words of `n` consecutive counters from index `first`, word j of counter
// first + i into out[j][i]: the same numbers as PhiloxAt, computed many at a
// time. n is a multiple of PhiloxLanes.
inline constexpr int PhiloxLanes = 16;
void PhiloxRun(RandomKey key, Stream stream, std::uint64_t block, std::uint32_t first, int n,
               const std::array<std::uint32_t*, 4>& out, Simd simd = BestSimd());

// A uniform number in (0, 1) from 64 random bits, at double precision.
double UniformOpen(std::uint32_t high, std::uint32_t low);
