// Copies between two bitmaps over their lowest rows: plain, with a
// transparent key colour, as a stencil, and moving (clearing the source).
// Which bitmap's pitch sets the byte count follows the argument order: the
// first row table's.
#include "raster/buffers/byte_lanes.h"
#include "raster/raster.h"

#include <cstring>

namespace {

using namespace byte_lanes;

struct KeyedRule {
    std::uint8_t key;
    std::uint8_t operator()(std::uint8_t s, std::uint8_t d) const { return s != key ? s : d; }
#if RASTER_SSE2
    __m128i operator()(__m128i s, __m128i d) const {
        return Select(_mm_cmpeq_epi8(s, Splat16(key)), d, s);
    }
    RASTER_AVX2 __m256i operator()(__m256i s, __m256i d) const {
        return _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi8(s, Splat32(key)));
    }
    RASTER_AVX512 __m512i operator()(__m512i s, __m512i d) const {
        return _mm512_mask_mov_epi8(d, _mm512_cmpneq_epi8_mask(s, Splat64(key)), s);
    }
#endif
};

struct StencilRule {
    std::uint8_t colour;
    std::uint8_t operator()(std::uint8_t s, std::uint8_t d) const { return s != 0 ? colour : d; }
#if RASTER_SSE2
    __m128i operator()(__m128i s, __m128i d) const {
        return Select(_mm_cmpeq_epi8(s, _mm_setzero_si128()), d, Splat16(colour));
    }
    RASTER_AVX2 __m256i operator()(__m256i s, __m256i d) const {
        return _mm256_blendv_epi8(Splat32(colour), d, _mm256_cmpeq_epi8(s, _mm256_setzero_si256()));
    }
    RASTER_AVX512 __m512i operator()(__m512i s, __m512i d) const {
        return _mm512_mask_mov_epi8(d, _mm512_test_epi8_mask(s, s), Splat64(colour));
    }
#endif
};

#if RASTER_SSE2

// MoveRows on the vector lanes copies a stretch of 4 KB, then clears it, and
// so on to the end: a store to each bitmap in turn, piece by piece, ran 10 to
// 30 per cent slower here, depending on how far apart the bitmaps lay.
constexpr std::size_t Stretch = 4096;

template <void (*Copy)(const std::uint8_t*, std::uint8_t*, std::size_t),
          void (*Clear)(std::uint8_t*, std::size_t)>
void MoveInStretches(std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    for (std::size_t start = 0; start < n; start += Stretch) {
        const std::size_t length = n - start < Stretch ? n - start : Stretch;
        Copy(s + start, d + start, length);
        Clear(s + start, length);
    }
}

void CopySse2(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) Store16(d + i, Load16(s + i));
    if (i < n) Store8(d + i, Load8(s + i));
}

void ClearSse2(std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) Store16(p + i, _mm_setzero_si128());
    if (i < n) Store8(p + i, _mm_setzero_si128());
}

RASTER_AVX2 void CopyAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) Store32(d + i, Load32(s + i));
    CopySse2(s + i, d + i, n - i);
}

RASTER_AVX2 void ClearAvx2(std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) Store32(p + i, _mm256_setzero_si256());
    ClearSse2(p + i, n - i);
}

RASTER_AVX512 void CopyAvx512(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) Store64(d + i, Load64(s + i));
    if (i < n) {
        const __mmask64 rest = FirstBytes(n - i);
        Store64(d + i, Load64(s + i, rest), rest);
    }
}

RASTER_AVX512 void ClearAvx512(std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) Store64(p + i, _mm512_setzero_si512());
    if (i < n) Store64(p + i, _mm512_setzero_si512(), FirstBytes(n - i));
}

#endif

}  // namespace

// A plain copy has nothing to gain from hand-written lanes: the library's
// memmove already moves whole vectors, and it stays right should the two
// blocks overlap.
void CopyRows(RowTable destination, RowTable source, int rowCount) {
    std::memmove(destination[0], source[0], BlockBytes(destination, rowCount));
}

void CopyRowsKeyed(RowTable destination, RowTable source, int rowCount, int key) {
    TransformPairs(source[0], destination[0], BlockBytes(destination, rowCount),
                   KeyedRule{LowByte(key)});
}

void StencilNonZero(RowTable source, RowTable destination, int rowCount, int colour) {
    TransformPairs(source[0], destination[0], BlockBytes(source, rowCount),
                   StencilRule{LowByte(colour)});
}

// Each piece is written to the destination before the source is cleared, so
// a bitmap moved onto itself ends up black.
void MoveRows(RowTable source, RowTable destination, int rowCount) {
    std::uint8_t* s = source[0];
    std::uint8_t* d = destination[0];
    const std::size_t n = BlockBytes(source, rowCount);
#if RASTER_SSE2
    switch (activeLanes) {
        case Lanes::Avx512:
            return MoveInStretches<CopyAvx512, ClearAvx512>(s, d, n);
        case Lanes::Avx2:
            return MoveInStretches<CopyAvx2, ClearAvx2>(s, d, n);
        case Lanes::Sse2:
            return MoveInStretches<CopySse2, ClearSse2>(s, d, n);
        case Lanes::Portable:
            break;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = s[i];
        s[i] = 0;
    }
}
