// What the whole-buffer routines share: the vector lanes they run on,
// saturating byte arithmetic for each, and the loops that apply a per-pixel
// rule to a block of whole 8-byte groups.
//
// Every rule is written side by side as a plain per-byte function (the
// reference, and the whole of the portable lanes) and as functions on 16, 32
// and 64 bytes at a time (SSE2, AVX2 and AVX-512BW). SSE2 belongs to every
// x86-64 processor and is compiled wherever the compiler targets it. The AVX2
// and AVX-512BW functions carry their instruction set in a target attribute,
// so that the library still runs on processors without them; the loops below
// pick one set of lanes at run time (raster/buffers/lanes.h). RASTER_PORTABLE
// compiles every vector path out, so that the portable one can be built and
// tested on any machine. The vector registers are separate from the x87
// floating-point stack, so unlike MMX code nothing needs releasing before the
// simulation's floating point runs again.
#pragma once

#include "raster/buffers/lanes.h"
#include "raster/raster.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(RASTER_PORTABLE)
#define RASTER_SSE2 1
#include <immintrin.h>
#define RASTER_AVX2 __attribute__((target("avx2")))
#define RASTER_AVX512 __attribute__((target("avx512bw")))
#else
#define RASTER_SSE2 0
#endif

namespace byte_lanes {

// The routines' choice of lanes; see lanes.h.
extern Lanes activeLanes;

inline constexpr std::size_t GroupBytes = 8;

// Colours, steps, ceilings, limits and keys count with their low byte only.
constexpr std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value);
}

// Written so that compilers turn the portable loops into vector code: a
// wrapped sum below a has overflowed.
constexpr std::uint8_t AddSat(std::uint8_t a, std::uint8_t b) {
    const auto sum = static_cast<std::uint8_t>(a + b);
    return sum < a ? std::uint8_t{255} : sum;
}

constexpr std::uint8_t SubSat(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(a > b ? a - b : 0);
}

constexpr std::uint8_t FloorAverage(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((unsigned{a} + b) >> 1);
}

// The exemption of the conditional fades: v is 128 or more and, both read as
// signed bytes, above the bound. A bound below 128 therefore exempts nothing.
constexpr bool AboveHighBound(std::uint8_t v, std::uint8_t bound) {
    return v >= 128 && static_cast<std::int8_t>(v) > static_cast<std::int8_t>(bound);
}

// A byte count cut down to whole 8-byte groups; a ragged end is left alone.
inline std::size_t WholeGroups(std::ptrdiff_t bytes) {
    return bytes > 0 ? static_cast<std::size_t>(bytes) & ~(GroupBytes - 1) : 0;
}

// The block view: rows 0 to rowCount - 1 as one run of bytes from entry 0.
inline std::size_t BlockBytes(RowTable rows, int rowCount) {
    return WholeGroups(Pitch(rows) * rowCount);
}

#if RASTER_SSE2

// ---------------------------------------------------------------------------
// SSE2: 16 bytes, and 8 for a last odd group.

inline __m128i Load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store16(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i Load8(const std::uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline void Store8(std::uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i Splat16(std::uint8_t v) {
    return _mm_set1_epi8(static_cast<char>(v));
}

// (mask AND ifSet) OR (NOT mask AND ifClear), per byte.
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// pavgb rounds up; taking back the carry of odd sums rounds down instead.
inline __m128i FloorAverage(__m128i a, __m128i b) {
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), Splat16(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
}

// ---------------------------------------------------------------------------
// AVX2: 32 bytes.

RASTER_AVX2 inline __m256i Load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
RASTER_AVX2 inline void Store32(std::uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
RASTER_AVX2 inline __m256i Splat32(std::uint8_t v) {
    return _mm256_set1_epi8(static_cast<char>(v));
}
RASTER_AVX2 inline __m256i FloorAverage(__m256i a, __m256i b) {
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, b), Splat32(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), odd);
}

// ---------------------------------------------------------------------------
// AVX-512BW: 64 bytes, and fewer under a mask: masked-off bytes are neither
// read nor written, so a block's end needs no narrower lanes.

RASTER_AVX512 inline __m512i Load64(const std::uint8_t* p) {
    return _mm512_loadu_si512(p);
}
RASTER_AVX512 inline void Store64(std::uint8_t* p, __m512i v) {
    _mm512_storeu_si512(p, v);
}
// The first n bytes, n from 1 to 64.
inline __mmask64 FirstBytes(std::size_t n) {
    return ~__mmask64{0} >> (64 - n);
}
RASTER_AVX512 inline __m512i Load64(const std::uint8_t* p, __mmask64 bytes) {
    return _mm512_maskz_loadu_epi8(bytes, p);
}
RASTER_AVX512 inline void Store64(std::uint8_t* p, __m512i v, __mmask64 bytes) {
    _mm512_mask_storeu_epi8(p, bytes, v);
}
RASTER_AVX512 inline __m512i Splat64(std::uint8_t v) {
    return _mm512_set1_epi8(static_cast<char>(v));
}
RASTER_AVX512 inline __m512i FloorAverage(__m512i a, __m512i b) {
    const __m512i odd = _mm512_and_si512(_mm512_xor_si512(a, b), Splat64(1));
    return _mm512_sub_epi8(_mm512_avg_epu8(a, b), odd);
}

// ---------------------------------------------------------------------------
// The loops over a block, one per set of lanes. Each main loop takes four
// vectors a turn, so that the loop's own instructions, and where they happen
// to lie in the code, weigh little (a loop of one 16-byte step ran at full or
// half speed depending on its address). The rule comes by value: a rule seen
// through a reference might share memory with the pixels, and its constants
// would be fetched and spread across a register again after every store.

template <typename Rule>
inline void TransformBytesSse2(std::uint8_t* p, std::size_t n, Rule rule) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        for (std::size_t k = i; k < i + 64; k += 16) Store16(p + k, rule(Load16(p + k)));
    }
    for (; i + 16 <= n; i += 16) Store16(p + i, rule(Load16(p + i)));
    if (i < n) Store8(p + i, rule(Load8(p + i)));
}

template <typename Rule>
RASTER_AVX2 inline void TransformBytesAvx2(std::uint8_t* p, std::size_t n, Rule rule) {
    std::size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        for (std::size_t k = i; k < i + 128; k += 32) Store32(p + k, rule(Load32(p + k)));
    }
    for (; i + 32 <= n; i += 32) Store32(p + i, rule(Load32(p + i)));
    TransformBytesSse2(p + i, n - i, rule);
}

template <typename Rule>
RASTER_AVX512 inline void TransformBytesAvx512(std::uint8_t* p, std::size_t n, Rule rule) {
    std::size_t i = 0;
    for (; i + 256 <= n; i += 256) {
        for (std::size_t k = i; k < i + 256; k += 64) Store64(p + k, rule(Load64(p + k)));
    }
    for (; i + 64 <= n; i += 64) Store64(p + i, rule(Load64(p + i)));
    if (i < n) {
        const __mmask64 rest = FirstBytes(n - i);
        Store64(p + i, rule(Load64(p + i, rest)), rest);
    }
}

template <typename Rule>
inline void TransformPairsSse2(const std::uint8_t* s, std::uint8_t* d, std::size_t n, Rule rule) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        for (std::size_t k = i; k < i + 64; k += 16) {
            Store16(d + k, rule(Load16(s + k), Load16(d + k)));
        }
    }
    for (; i + 16 <= n; i += 16) Store16(d + i, rule(Load16(s + i), Load16(d + i)));
    if (i < n) Store8(d + i, rule(Load8(s + i), Load8(d + i)));
}

template <typename Rule>
RASTER_AVX2 inline void TransformPairsAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t n,
                                           Rule rule) {
    std::size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        for (std::size_t k = i; k < i + 128; k += 32) {
            Store32(d + k, rule(Load32(s + k), Load32(d + k)));
        }
    }
    for (; i + 32 <= n; i += 32) Store32(d + i, rule(Load32(s + i), Load32(d + i)));
    TransformPairsSse2(s + i, d + i, n - i, rule);
}

template <typename Rule>
RASTER_AVX512 inline void TransformPairsAvx512(const std::uint8_t* s, std::uint8_t* d,
                                               std::size_t n, Rule rule) {
    std::size_t i = 0;
    for (; i + 256 <= n; i += 256) {
        for (std::size_t k = i; k < i + 256; k += 64) {
            Store64(d + k, rule(Load64(s + k), Load64(d + k)));
        }
    }
    for (; i + 64 <= n; i += 64) Store64(d + i, rule(Load64(s + i), Load64(d + i)));
    if (i < n) {
        const __mmask64 rest = FirstBytes(n - i);
        Store64(d + i, rule(Load64(s + i, rest), Load64(d + i, rest)), rest);
    }
}

#endif  // RASTER_SSE2

// Applies rule to each of the n bytes at p; n is a whole number of groups.
template <typename Rule>
inline void TransformBytes(std::uint8_t* p, std::size_t n, Rule rule) {
#if RASTER_SSE2
    switch (activeLanes) {
        case Lanes::Avx512:
            return TransformBytesAvx512(p, n, rule);
        case Lanes::Avx2:
            return TransformBytesAvx2(p, n, rule);
        case Lanes::Sse2:
            return TransformBytesSse2(p, n, rule);
        case Lanes::Portable:
            break;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) p[i] = rule(p[i]);
}

// Sets each of the n bytes at d to rule(s, d) with s the byte at the same
// offset from s; n is a whole number of groups.
template <typename Rule>
inline void TransformPairs(const std::uint8_t* s, std::uint8_t* d, std::size_t n, Rule rule) {
#if RASTER_SSE2
    switch (activeLanes) {
        case Lanes::Avx512:
            return TransformPairsAvx512(s, d, n, rule);
        case Lanes::Avx2:
            return TransformPairsAvx2(s, d, n, rule);
        case Lanes::Sse2:
            return TransformPairsSse2(s, d, n, rule);
        case Lanes::Portable:
            break;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) d[i] = rule(s[i], d[i]);
}

}  // namespace byte_lanes
