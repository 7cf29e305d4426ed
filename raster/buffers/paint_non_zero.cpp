// Recolouring every lit pixel of a block, leaving black as it is.
#include "raster/buffers/byte_lanes.h"
#include "raster/raster.h"

namespace {

using namespace byte_lanes;

struct PaintRule {
    std::uint8_t colour;
    std::uint8_t operator()(std::uint8_t v) const { return v != 0 ? colour : 0; }
#if RASTER_SSE2
    __m128i operator()(__m128i v) const {
        // The compare gives 0xFF for black bytes, and the and-not clears the colour there, so 0
        // stays 0 and 7 becomes the colour.
        return _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), Splat16(colour));
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        return _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), Splat32(colour));
    }
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        // Testing v against itself sets a mask bit for each non-zero byte; bytes without one are
        // zeroed, matching the per-byte rule.
        return _mm512_maskz_mov_epi8(_mm512_test_epi8_mask(v, v), Splat64(colour));
    }
#endif
};

}  // namespace

void PaintNonZero(RowTable rows, int rowCount, int colour) {
    TransformBytes(rows[0], BlockBytes(rows, rowCount), PaintRule{LowByte(colour)});
}
