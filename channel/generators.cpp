#include "channel/channel.h"

#include <cmath>
#include <ctime>

void SeedBitGenerator() { SeedBitGenerator(static_cast<std::uint32_t>(std::time(nullptr))); }

void SeedBitGenerator(std::uint32_t seed) {
    BitGeneratorState = seed;
    BitGenerator();
}

std::int32_t BitGenerator() {
    BitGeneratorState = BitGeneratorState * 22695477u + 1u;
    return static_cast<std::int32_t>((BitGeneratorState >> 16) & 0x7FFFu);
}

double NoiseGenerator() {
    NoiseGeneratorState = NoiseGeneratorState * 134775813u + 1u;
    return NoiseGeneratorState / 4294967296.0;
}

double GaussianSample(double mean, double sigma) {
    double x, q;
    do {
        x = 2.0 * NoiseGenerator() - 1.0;
        const double y = 2.0 * NoiseGenerator() - 1.0;
        q = x * x + y * y;
    } while (q >= 1.0);  // q is never 0: two draws are never both exactly 1/2
    return mean + sigma * x * std::sqrt(-2.0 * std::log(q) / q);
}
