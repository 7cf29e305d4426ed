/*
 * Turns a key and a position (stream, block, index) into four random 32-bit words with the
 * Philox4x32 generator. No state is kept between calls: the position alone is the counter, so
 * words can be made in any order and made again. PhiloxAt serves a single position, while
 * PhiloxRun fills four arrays, one per output word, for consecutive indices and picks the widest
 * code its Simd argument names. The portable path leaves the rounds to Random123; the AVX2 and
 * AVX-512 paths write them out and must agree with it word for word.
 */
#include "ber/noise/philox.h"

#include <Random123/philox.h>

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Philox4x32's multipliers and Weyl key increments.
constexpr std::uint32_t M0 = 0xD2511F53u;
// M0 multiplies word 0 of the counter and M1 word 2.
constexpr std::uint32_t M1 = 0xCD9E8D57u;
constexpr std::uint32_t W0 = 0x9E3779B9u;
constexpr std::uint32_t W1 = 0xBB67AE85u;
// Has to equal the round count of r123::Philox4x32, which is 10 by default, or the vector paths
// would give other words than RunPortable and PhiloxAt.
constexpr int Rounds = 10;

// Fixes which counter word holds what, and the vector paths lay out x0 to x3 in the same order.
// The block is split into its low and high halves: block 0x100000002 gives 2 and then 1. Different
// positions give different counters.
r123::Philox4x32::ctr_type Counter(Stream stream, std::uint64_t block, std::uint32_t index) {
    return {{index, static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(block >> 32),
             static_cast<std::uint32_t>(stream)}};
}

void RunPortable(RandomKey key, Stream stream, std::uint64_t block, std::uint32_t first, int n,
                 const std::array<std::uint32_t*, 4>& out) {
    const r123::Philox4x32 philox;
    const r123::Philox4x32::key_type k = {{key.Seed, key.Point}};
    r123::Philox4x32::ctr_type counter = Counter(stream, block, first);
    for (int i = 0; i < n; ++i) {
        const auto words = philox(counter, k);
        for (int j = 0; j < 4; ++j) out[j][i] = words[j];
        // Steps the index alone, wrapping at 2^32 without a carry into the block word, as the
        // 32-bit vector adds do.
        ++counter[0];
    }
}

#if defined(__x86_64__)

// GCC 12's AVX-512 headers trip its own maybe-uninitialized warning (GCC bug
// 105593); the registers here are all set before use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Sixteen counters in the lanes of four 512-bit registers, one register per
// word: each round multiplies words 0 and 2 by the constants, the even lanes
// and the odd lanes separately, and swaps the halves in as Philox does.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) void RunAvx512(
    RandomKey key, Stream stream, std::uint64_t block, std::uint32_t first, int n,
    const std::array<std::uint32_t*, 4>& out) {
    const __m512i m0 = _mm512_set1_epi64(M0);
    const __m512i m1 = _mm512_set1_epi64(M1);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i c1 = _mm512_set1_epi32(static_cast<int>(block));
    const __m512i c2 = _mm512_set1_epi32(static_cast<int>(block >> 32));
    const __m512i c3 = _mm512_set1_epi32(static_cast<int>(stream));
    constexpr __mmask16 Odd = 0xAAAA;
    // Whole registers are stored, so the arrays need room for n rounded up to a multiple of 16: n
    // = 20 would write 32 words to each. The 256 counters of a noise chunk make 16 full passes.
    for (int i = 0; i < n; i += 16) {
        __m512i x0 = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(first + i)), lanes);
        __m512i x1 = c1, x2 = c2, x3 = c3;
        // The round keys start afresh for each batch, since the rounds advance them.
        std::uint32_t k0 = key.Seed, k1 = key.Point;
        for (int r = 0; r < Rounds; ++r) {
            const __m512i even0 = _mm512_mul_epu32(x0, m0);
            const __m512i odd0 = _mm512_mul_epu32(_mm512_srli_epi64(x0, 32), m0);
            const __m512i even1 = _mm512_mul_epu32(x2, m1);
            const __m512i odd1 = _mm512_mul_epu32(_mm512_srli_epi64(x2, 32), m1);
            const __m512i hi0 = _mm512_mask_blend_epi32(Odd, _mm512_srli_epi64(even0, 32), odd0);
            const __m512i lo0 = _mm512_mask_blend_epi32(Odd, even0, _mm512_slli_epi64(odd0, 32));
            const __m512i hi1 = _mm512_mask_blend_epi32(Odd, _mm512_srli_epi64(even1, 32), odd1);
            const __m512i lo1 = _mm512_mask_blend_epi32(Odd, even1, _mm512_slli_epi64(odd1, 32));
            // The order matters: x0 needs the old x1 and x2 the old x3, so each is computed before
            // that word is overwritten. The products above were all taken from the old x0 and x2.
            x0 = _mm512_xor_si512(_mm512_xor_si512(hi1, x1), _mm512_set1_epi32(static_cast<int>(k0)));
            x1 = lo1;
            x2 = _mm512_xor_si512(_mm512_xor_si512(hi0, x3), _mm512_set1_epi32(static_cast<int>(k1)));
            x3 = lo0;
            // The key moves on after its use, so the first round runs with the plain key; the sums
            // wrap modulo 2^32.
            k0 += W0;
            k1 += W1;
        }
        _mm512_storeu_si512(out[0] + i, x0);
        _mm512_storeu_si512(out[1] + i, x1);
        _mm512_storeu_si512(out[2] + i, x2);
        _mm512_storeu_si512(out[3] + i, x3);
    }
}

#pragma GCC diagnostic pop

// The same on eight lanes of 256-bit registers.
__attribute__((target("avx2"))) void RunAvx2(RandomKey key, Stream stream, std::uint64_t block,
                                             std::uint32_t first, int n,
                                             const std::array<std::uint32_t*, 4>& out) {
    const __m256i m0 = _mm256_set1_epi64x(M0);
    const __m256i m1 = _mm256_set1_epi64x(M1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i c1 = _mm256_set1_epi32(static_cast<int>(block));
    const __m256i c2 = _mm256_set1_epi32(static_cast<int>(block >> 32));
    const __m256i c3 = _mm256_set1_epi32(static_cast<int>(stream));
    constexpr int Odd = 0xAA;
    // Writes eight words at a time, so the arrays need room for n rounded up to a multiple of 8.
    for (int i = 0; i < n; i += 8) {
        __m256i x0 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(first + i)), lanes);
        __m256i x1 = c1, x2 = c2, x3 = c3;
        std::uint32_t k0 = key.Seed, k1 = key.Point;
        for (int r = 0; r < Rounds; ++r) {
            const __m256i even0 = _mm256_mul_epu32(x0, m0);
            const __m256i odd0 = _mm256_mul_epu32(_mm256_srli_epi64(x0, 32), m0);
            const __m256i even1 = _mm256_mul_epu32(x2, m1);
            const __m256i odd1 = _mm256_mul_epu32(_mm256_srli_epi64(x2, 32), m1);
            const __m256i hi0 = _mm256_blend_epi32(_mm256_srli_epi64(even0, 32), odd0, Odd);
            const __m256i lo0 = _mm256_blend_epi32(even0, _mm256_slli_epi64(odd0, 32), Odd);
            const __m256i hi1 = _mm256_blend_epi32(_mm256_srli_epi64(even1, 32), odd1, Odd);
            const __m256i lo1 = _mm256_blend_epi32(even1, _mm256_slli_epi64(odd1, 32), Odd);
            x0 = _mm256_xor_si256(_mm256_xor_si256(hi1, x1), _mm256_set1_epi32(static_cast<int>(k0)));
            x1 = lo1;
            x2 = _mm256_xor_si256(_mm256_xor_si256(hi0, x3), _mm256_set1_epi32(static_cast<int>(k1)));
            x3 = lo0;
            k0 += W0;
            k1 += W1;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0] + i), x0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1] + i), x1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2] + i), x2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[3] + i), x3);
    }
}

#endif

}  // namespace

// Uses the bit pattern of the ratio as a float for the second key word: 1.0 gives 0x3F800000.
// Ratios that round to the same float share their random numbers, while 0.0 and -0.0 do not.
RandomKey PointKey(std::uint32_t seed, double snrDb) {
    return {seed, std::bit_cast<std::uint32_t>(static_cast<float>(snrDb))};
}

// Gives the same four words that PhiloxRun puts into out[0][i] to out[3][i] where first + i equals
// index.
PhiloxWords PhiloxAt(RandomKey key, Stream stream, std::uint64_t block, std::uint32_t index) {
    const r123::Philox4x32 philox;
    const auto words = philox(Counter(stream, block, index), {{key.Seed, key.Point}});
    return {words[0], words[1], words[2], words[3]};
}

void PhiloxRun(RandomKey key, Stream stream, std::uint64_t block, std::uint32_t first, int n,
               const std::array<std::uint32_t*, 4>& out, Simd simd) {
    switch (simd) {
#if defined(__x86_64__)
    case Simd::Avx512: RunAvx512(key, stream, block, first, n, out); return;
    case Simd::Avx2: RunAvx2(key, stream, block, first, n, out); return;
#endif
    // Simd::Sse2 has no code of its own and comes here with Simd::Portable, as does every value on
    // other machines.
    default: RunPortable(key, stream, block, first, n, out); return;
    }
}

// The word high supplies the top 32 of the 53 bits and the upper 21 bits of low the rest; the
// lowest 11 bits of low have no effect. Two zero words give 2^-54.
double UniformOpen(std::uint32_t high, std::uint32_t low) {
    // 53 bits, offset by half a step, so that neither 0 nor 1 can come out.
    const std::uint64_t bits = ((static_cast<std::uint64_t>(high) << 32) | low) >> 11;
    return (static_cast<double>(bits) + 0.5) * 0x1p-53;
}
