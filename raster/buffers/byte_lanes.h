// What the whole-buffer routines share: the choice between the SSE2 path and
// the portable one, saturating byte arithmetic for both, and the loops that
// apply a per-pixel rule to a block of whole 8-byte groups.
//
// Every rule is written twice side by side, as a plain per-byte function (the
// reference, and the whole of the portable path) and as an SSE2 function on
// sixteen bytes at a time. The SSE2 path is compiled wherever the compiler
// targets SSE2 unless RASTER_PORTABLE forces the portable one, so that both
// can be built and tested on one machine. SSE2 registers are separate from
// the x87 floating-point stack, so unlike MMX code nothing needs releasing
// before the simulation's floating point runs again.
#pragma once

#include "raster/raster.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(RASTER_PORTABLE)
#define RASTER_SSE2 1
#include <emmintrin.h>
#else
#define RASTER_SSE2 0
#endif

namespace byte_lanes {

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
inline __m128i Splat(std::uint8_t v) {
    return _mm_set1_epi8(static_cast<char>(v));
}

// (mask AND ifSet) OR (NOT mask AND ifClear), per byte.
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// pavgb rounds up; taking back the carry of odd sums rounds down instead.
inline __m128i FloorAverage(__m128i a, __m128i b) {
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), Splat(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
}
#endif

// Applies rule to each of the n bytes at p; n is a whole number of groups.
// The SSE2 path takes 64 bytes a turn of its main loop, so that the loop's
// own instructions, and where they happen to lie in the code, weigh little
// (a loop of one 16-byte step ran at full or half speed depending on its
// address), then sixteen bytes a step, then a last odd group on its own.
template <typename Rule>
inline void TransformBytes(std::uint8_t* p, std::size_t n, const Rule& rule) {
#if RASTER_SSE2
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        for (std::size_t k = i; k < i + 64; k += 16) Store16(p + k, rule(Load16(p + k)));
    }
    for (; i + 16 <= n; i += 16) Store16(p + i, rule(Load16(p + i)));
    if (i < n) Store8(p + i, rule(Load8(p + i)));
#else
    for (std::size_t i = 0; i < n; ++i) p[i] = rule(p[i]);
#endif
}

// Sets each of the n bytes at d to rule(s, d) with s the byte at the same
// offset from s; n is a whole number of groups. Steps as TransformBytes.
template <typename Rule>
inline void TransformPairs(const std::uint8_t* s, std::uint8_t* d, std::size_t n,
                           const Rule& rule) {
#if RASTER_SSE2
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        for (std::size_t k = i; k < i + 64; k += 16) {
            Store16(d + k, rule(Load16(s + k), Load16(d + k)));
        }
    }
    for (; i + 16 <= n; i += 16) Store16(d + i, rule(Load16(s + i), Load16(d + i)));
    if (i < n) Store8(d + i, rule(Load8(s + i), Load8(d + i)));
#else
    for (std::size_t i = 0; i < n; ++i) d[i] = rule(s[i], d[i]);
#endif
}

}  // namespace byte_lanes
