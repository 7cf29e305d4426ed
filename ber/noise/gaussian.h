// Gaussian noise for the channel, fast: the Box-Muller transform on Philox
// words, in single precision with our own logarithm and sine polynomials, so
// that the loop vectorises and every vector variant gives the same bits.
//
// A pair of samples takes two words: the radius word w gives
// u = (w + 1/2) / 2^32 and r = sqrt(-2 ln u), the angle word an angle
// uniform on the circle. Where w < 2^20 (the pair lies beyond 4.9 sigma),
// the pair is made again at double precision with 32 more bits of u from the
// NoiseTail stream, so that the tail is smooth out to 9.4 sigma instead of
// stopping at the 6.7 sigma that 32 bits reach.
#pragma once

#include "ber/noise/philox.h"
#include "ber/noise/simd.h"

#include <cstdint>
#include <span>

// Noise comes in chunks of NoiseChunk samples, NoiseChunk / 4 Philox
// counters each.
inline constexpr int NoiseChunk = 1024;

// Radius words below this take the double-precision tail path.
inline constexpr std::uint32_t TailRadiusWords = 1u << 20;

struct NormalPair {
    float First;
    float Second;
};

// One pair of standard normal samples, as the vector loop makes it for a
// radius word at or above TailRadiusWords.
NormalPair BoxMuller(std::uint32_t radiusWord, std::uint32_t angleWord);

// The same for a radius word below TailRadiusWords, with its tail word.
NormalPair BoxMullerTail(std::uint32_t radiusWord, std::uint32_t tailWord, std::uint32_t angleWord);

// Noise samples chunk * NoiseChunk ... of a block, each sigma times a
// standard normal, into out[0 .. NoiseChunk). With Q = NoiseChunk / 4,
// counter Q chunk + i gives the pairs (word 0, word 1) for samples i and
// Q + i, and (word 2, word 3) for samples 2Q + i and 3Q + i; tail word 0 or 1
// of the same counter in the NoiseTail stream serves the first or the second
// pair.
void GaussianChunk(RandomKey key, std::uint64_t block, std::uint32_t chunk, float sigma, float* out,
                   Simd simd = BestSimd());

// The same from other streams: `pairs` in place of Noise, `tail` of NoiseTail.
void GaussianChunk(RandomKey key, Stream pairs, Stream tail, std::uint64_t block, std::uint32_t chunk, float sigma,
                   float* out, Simd simd = BestSimd());

// The same noise for several blocks at once, in the lane layout of
// ber/detectors/lane_kernels.h: sample s of chunk `chunk` of blocks[l] into
// out[s * blocks.size() + l], the numbers GaussianChunk gives each block.
// blocks.size() is lanes::BundleLanes(simd).
void GaussianLanes(RandomKey key, std::span<const std::uint64_t> blocks, std::uint32_t chunk, float sigma,
                   float* out, Simd simd = BestSimd());
