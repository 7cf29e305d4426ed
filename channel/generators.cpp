/*
 * Two linear congruential generators, one for bits and one for uniform noise, step separate 32-bit
 * states, and the Gaussian samples draw on the noise one. Overloads without a state argument share
 * the global states.
 */
#include "channel/channel.h"

#include <cmath>
#include <ctime>

void SeedBitGenerator() { SeedBitGenerator(static_cast<std::uint32_t>(std::time(nullptr))); }

void SeedBitGenerator(std::uint32_t seed) { SeedBitGenerator(BitGeneratorState, seed); }

void SeedBitGenerator(std::uint32_t& state, std::uint32_t seed) {
    state = seed;
    // Drops one draw: seed 0 leaves state 1, so the next call returns 22695478 >> 16 = 346.
    BitGenerator(state);
}

std::int32_t BitGenerator() { return BitGenerator(BitGeneratorState); }

std::int32_t BitGenerator(std::uint32_t& state) {
    state = state * 22695477u + 1u;
    return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}

double NoiseGenerator() { return NoiseGenerator(NoiseGeneratorState); }

double NoiseGenerator(std::uint32_t& state) {
    state = state * 134775813u + 1u;
    return state / 4294967296.0;
}

double GaussianSample(double mean, double sigma) {
    return GaussianSample(NoiseGeneratorState, mean, sigma);
}

double GaussianSample(std::uint32_t& state, double mean, double sigma) {
    double x, q;
    do {
        x = 2.0 * NoiseGenerator(state) - 1.0;
        const double y = 2.0 * NoiseGenerator(state) - 1.0;
        q = x * x + y * y;
    } while (q >= 1.0);  // q is never 0: two draws are never both exactly 1/2
    // The polar method's second deviate, from y, is dropped, so only state carries over between
    // calls; rejected pairs make the draws per sample vary.
    return mean + sigma * x * std::sqrt(-2.0 * std::log(q) / q);
}
