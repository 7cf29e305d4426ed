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

// MoveRows on each set of lanes.
void MoveBytesSse2(std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Store16(d + i, Load16(s + i));
        Store16(s + i, zero);
    }
    if (i < n) {
        Store8(d + i, Load8(s + i));
        Store8(s + i, zero);
    }
}

RASTER_AVX2 void MoveBytesAvx2(std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        Store32(d + i, Load32(s + i));
        Store32(s + i, zero);
    }
    MoveBytesSse2(s + i, d + i, n - i);
}

RASTER_AVX512 void MoveBytesAvx512(std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    const __m512i zero = _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        Store64(d + i, Load64(s + i));
        Store64(s + i, zero);
    }
    if (i < n) {
        const __mmask64 rest = FirstBytes(n - i);
        Store64(d + i, Load64(s + i, rest), rest);
        Store64(s + i, zero, rest);
    }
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
            return MoveBytesAvx512(s, d, n);
        case Lanes::Avx2:
            return MoveBytesAvx2(s, d, n);
        case Lanes::Sse2:
            return MoveBytesSse2(s, d, n);
        case Lanes::Portable:
            break;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = s[i];
        s[i] = 0;
    }
}
