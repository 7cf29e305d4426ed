#include "ber/noise/gaussian.h"

#include "ber/noise/philox_lanes.h"

#include <array>
#include <bit>
#include <cmath>

namespace {

constexpr int PairsPerQuarter = NoiseChunk / 4;  // counters a chunk

// The loops below must vectorise on every instruction set, so nothing in
// them branches or selects: choices are made with integer masks on the bits
// of the floats.

// ln x for x in (0, 1], to a few units in the last place of a float: the
// exponent, and 2 atanh((m - 1) / (m + 1)) for the mantissa m, taken in
// [sqrt(1/2), sqrt(2)) by moving the exponent's boundary to sqrt(1/2).
[[gnu::always_inline]] inline float Log(float x) {
    constexpr std::uint32_t One = 0x3F800000u;       // 1.0f
    constexpr std::uint32_t RootHalf = 0x3F3504F3u;  // sqrt(1/2)
    const std::uint32_t shifted = std::bit_cast<std::uint32_t>(x) + (One - RootHalf);
    const int exponent = static_cast<int>(shifted >> 23) - 127;
    const float m = std::bit_cast<float>((shifted & 0x007FFFFFu) + RootHalf);
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series =
        1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9))));
    return 2.0f * t * series + static_cast<float>(exponent) * 0.693147180559945f;
}

// The point of the unit circle at an angle uniform over the circle: the top
// two bits pick a quarter turn, the other 30 an angle within +-pi/4 of it.
[[gnu::always_inline]] inline void UnitCircle(std::uint32_t word, float& x, float& y) {
    const float fraction = static_cast<float>(static_cast<std::int32_t>(word & 0x3FFFFFFFu)) * 0x1p-30f;
    const float a = (fraction - 0.5f) * 1.57079632679f;
    const float a2 = a * a;
    const float sine =
        a * (1.0f - a2 * (1.0f / 6 - a2 * (1.0f / 120 - a2 * (1.0f / 5040 - a2 * (1.0f / 362880)))));
    const float cosine =
        1.0f - a2 * (0.5f - a2 * (1.0f / 24 - a2 * (1.0f / 720 -
                                                      a2 * (1.0f / 40320 - a2 * (1.0f / 3628800)))));
    // Turn (cosine, sine) by the quarter turns: an odd number swaps the two
    // and negates the new x; two more negate both.
    constexpr std::uint32_t Sign = 0x80000000u;
    const std::uint32_t c = std::bit_cast<std::uint32_t>(cosine);
    const std::uint32_t s = std::bit_cast<std::uint32_t>(sine);
    const std::uint32_t odd = 0 - ((word >> 30) & 1u);
    const std::uint32_t half = (word >> 31) << 31;
    x = std::bit_cast<float>(((c & ~odd) | ((s ^ Sign) & odd)) ^ half);
    y = std::bit_cast<float>(((s & ~odd) | (c & odd)) ^ half);
}

[[gnu::always_inline]] inline float Radius(std::uint32_t radiusWord) {
    // The word as a float, rounded once, from its two halves: each half
    // converts exactly as a signed integer, which every vector unit can do,
    // unlike an unsigned one.
    const float word = static_cast<float>(static_cast<std::int32_t>(radiusWord >> 16)) * 65536.0f +
                       static_cast<float>(static_cast<std::int32_t>(radiusWord & 0xFFFFu));
    const float u = (word + 0.5f) * 0x1p-32f;
    return std::sqrt(-2.0f * Log(u));
}

// The vector part: pairs from the radius and angle words, scaled, into the
// two halves; returns how many radius words lie below TailRadiusWords.
[[gnu::always_inline]] inline int PairsLoop(const std::uint32_t* __restrict radius,
                                            const std::uint32_t* __restrict angle, float sigma,
                                            float* __restrict first, float* __restrict second) {
    int tail = 0;
    for (int i = 0; i < PairsPerQuarter; ++i) {
        tail += radius[i] < TailRadiusWords;
        const float r = Radius(radius[i]);
        float x, y;
        UnitCircle(angle[i], x, y);
        first[i] = (r * x) * sigma;
        second[i] = (r * y) * sigma;
    }
    return tail;
}

int PairsPortable(const std::uint32_t* radius, const std::uint32_t* angle, float sigma, float* first,
                  float* second) {
    return PairsLoop(radius, angle, sigma, first, second);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) int PairsAvx2(const std::uint32_t* radius,
                                              const std::uint32_t* angle, float sigma,
                                              float* first, float* second) {
    return PairsLoop(radius, angle, sigma, first, second);
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) int PairsAvx512(
    const std::uint32_t* radius, const std::uint32_t* angle, float sigma, float* first,
    float* second) {
    return PairsLoop(radius, angle, sigma, first, second);
}
#endif

int Pairs(Simd simd, const std::uint32_t* radius, const std::uint32_t* angle, float sigma,
          float* first, float* second) {
    switch (simd) {
#if defined(__x86_64__)
    case Simd::Avx512: return PairsAvx512(radius, angle, sigma, first, second);
    case Simd::Avx2: return PairsAvx2(radius, angle, sigma, first, second);
#endif
    default: return PairsPortable(radius, angle, sigma, first, second);
    }
}

}  // namespace

NormalPair BoxMuller(std::uint32_t radiusWord, std::uint32_t angleWord) {
    const float r = Radius(radiusWord);
    float x, y;
    UnitCircle(angleWord, x, y);
    return {r * x, r * y};
}

NormalPair BoxMullerTail(std::uint32_t radiusWord, std::uint32_t tailWord, std::uint32_t angleWord) {
    // 64 bits of u: radiusWord < 2^20 keeps the sum exact in a double.
    const double u = (static_cast<double>(radiusWord) * 0x1p32 + tailWord + 0.5) * 0x1p-64;
    const double r = std::sqrt(-2.0 * std::log(u));
    float x, y;
    UnitCircle(angleWord, x, y);
    return {static_cast<float>(r * x), static_cast<float>(r * y)};
}

void GaussianChunk(RandomKey key, std::uint64_t block, std::uint32_t chunk, float sigma, float* out,
                   Simd simd) {
    GaussianChunk(key, Stream::Noise, Stream::NoiseTail, block, chunk, sigma, out, simd);
}

void GaussianChunk(RandomKey key, Stream pairs, Stream tail, std::uint64_t block, std::uint32_t chunk, float sigma,
                   float* out, Simd simd) {
    alignas(64) std::array<std::array<std::uint32_t, PairsPerQuarter>, 4> words;
    const std::uint32_t first = chunk * PairsPerQuarter;
    PhiloxRun(key, pairs, block, first, PairsPerQuarter,
              {words[0].data(), words[1].data(), words[2].data(), words[3].data()}, simd);

    float* const quarter[4] = {out, out + PairsPerQuarter, out + 2 * PairsPerQuarter,
                               out + 3 * PairsPerQuarter};
    for (int pair = 0; pair < 2; ++pair) {
        const std::uint32_t* radius = words[2 * pair].data();
        const std::uint32_t* angle = words[2 * pair + 1].data();
        float* firstOut = quarter[2 * pair];
        float* secondOut = quarter[2 * pair + 1];
        if (Pairs(simd, radius, angle, sigma, firstOut, secondOut) == 0) continue;
        for (int i = 0; i < PairsPerQuarter; ++i) {
            if (radius[i] >= TailRadiusWords) continue;
            const PhiloxWords more = PhiloxAt(key, tail, block, first + i);
            const NormalPair z = BoxMullerTail(radius[i], more[pair], angle[i]);
            firstOut[i] = z.First * sigma;
            secondOut[i] = z.Second * sigma;
        }
    }
}

void GaussianLanes(RandomKey key, std::span<const std::uint64_t> blocks, std::uint32_t chunk, float sigma,
                   float* out, Simd simd) {
    // A run of counters gives PairsPerQuarter words of each kind, counter by
    // counter and lane by lane: the pairs loop's usual length, and in the
    // order of the samples it writes, since counter i serves samples i,
    // Q + i, 2 Q + i and 3 Q + i of every lane.
    const int lanes = static_cast<int>(blocks.size());
    const int run = PairsPerQuarter / lanes;
    alignas(64) std::array<std::array<std::uint32_t, PairsPerQuarter>, 4> words;
    for (int start = 0; start < PairsPerQuarter; start += run) {
        const std::uint32_t first = chunk * PairsPerQuarter + static_cast<std::uint32_t>(start);
        lanes::PhiloxBlocks(key, Stream::Noise, blocks, first, run,
                            {words[0].data(), words[1].data(), words[2].data(), words[3].data()}, lanes, simd);
        for (int pair = 0; pair < 2; ++pair) {
            const std::uint32_t* radius = words[2 * pair].data();
            const std::uint32_t* angle = words[2 * pair + 1].data();
            float* firstOut = out + (2 * pair * PairsPerQuarter + start) * lanes;
            float* secondOut = out + ((2 * pair + 1) * PairsPerQuarter + start) * lanes;
            if (Pairs(simd, radius, angle, sigma, firstOut, secondOut) == 0) continue;
            for (int k = 0; k < PairsPerQuarter; ++k) {
                if (radius[k] >= TailRadiusWords) continue;
                const PhiloxWords more = PhiloxAt(key, Stream::NoiseTail, blocks[k % lanes], first + k / lanes);
                const NormalPair z = BoxMullerTail(radius[k], more[pair], angle[k]);
                firstOut[k] = z.First * sigma;
                secondOut[k] = z.Second * sigma;
            }
        }
    }
}
