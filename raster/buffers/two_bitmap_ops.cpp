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
        return Select(_mm_cmpeq_epi8(s, Splat(key)), d, s);
    }
#endif
};

struct StencilRule {
    std::uint8_t colour;
    std::uint8_t operator()(std::uint8_t s, std::uint8_t d) const { return s != 0 ? colour : d; }
#if RASTER_SSE2
    __m128i operator()(__m128i s, __m128i d) const {
        return Select(_mm_cmpeq_epi8(s, _mm_setzero_si128()), d, Splat(colour));
    }
#endif
};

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
#else
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = s[i];
        s[i] = 0;
    }
#endif
}
