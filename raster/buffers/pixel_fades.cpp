// Brightening and darkening every pixel of a block: saturating steps, the
// capped and the exempting fades, doubling, halving and the ramp decays.
#include "raster/buffers/byte_lanes.h"
#include "raster/raster.h"

namespace {

using namespace byte_lanes;

struct AddRule {
    std::uint8_t step;
    std::uint8_t operator()(std::uint8_t v) const { return AddSat(v, step); }
#if RASTER_SSE2
    __m128i operator()(__m128i v) const {
        return _mm_adds_epu8(v, Splat16(step));
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        return _mm256_adds_epu8(v, Splat32(step));
    }
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        return _mm512_adds_epu8(v, Splat64(step));
    }
#endif
};

struct SubtractRule {
    std::uint8_t step;
    std::uint8_t operator()(std::uint8_t v) const { return SubSat(v, step); }
#if RASTER_SSE2
    __m128i operator()(__m128i v) const {
        return _mm_subs_epu8(v, Splat16(step));
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        return _mm256_subs_epu8(v, Splat32(step));
    }
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        return _mm512_subs_epu8(v, Splat64(step));
    }
#endif
};

// A pixel above a ceiling of 128 or more is left alone; any other rises by
// the step, but no further than the ceiling.
struct CeilingRule {
    std::uint8_t step;
    std::uint8_t ceiling;
    std::uint8_t operator()(std::uint8_t v) const {
        if (AboveHighBound(v, ceiling)) return v;
        const std::uint8_t sum = AddSat(v, step);
        return sum < ceiling ? sum : ceiling;
    }
#if RASTER_SSE2
    // Four operations instead of compares and a mask select. Where v is at
    // or below the ceiling the capped sum is at least v, and where v is above
    // it the cap is less than v; so the larger of the capped sum and v is the
    // result when the ceiling can exempt (128 or more), and the capped sum
    // alone when it cannot.
    __m128i operator()(__m128i v) const {
        const __m128i capped = _mm_min_epu8(_mm_adds_epu8(v, Splat16(step)), Splat16(ceiling));
        return _mm_max_epu8(capped, _mm_and_si128(v, Splat16(Exemptable())));
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        const __m256i capped =
            _mm256_min_epu8(_mm256_adds_epu8(v, Splat32(step)), Splat32(ceiling));
        return _mm256_max_epu8(capped, _mm256_and_si256(v, Splat32(Exemptable())));
    }
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        const __m512i capped =
            _mm512_min_epu8(_mm512_adds_epu8(v, Splat64(step)), Splat64(ceiling));
        return _mm512_max_epu8(capped, _mm512_and_si512(v, Splat64(Exemptable())));
    }
    std::uint8_t Exemptable() const {
        return ceiling >= 128 ? 0xFF : 0x00;
    }
#endif
};

// A pixel above a limit of 128 or more is left alone; any other falls by the
// step.
struct ExemptAboveRule {
    std::uint8_t step;
    std::uint8_t limit;
    std::uint8_t operator()(std::uint8_t v) const {
        return AboveHighBound(v, limit) ? v : SubSat(v, step);
    }
#if RASTER_SSE2
    // A limit below 128 exempts nothing, as would a limit of 255; the exempt
    // pixels then have the step masked off.
    __m128i operator()(__m128i v) const {
        const __m128i fades =
            _mm_cmpeq_epi8(_mm_subs_epu8(v, Splat16(Bound())), _mm_setzero_si128());
        return _mm_subs_epu8(v, _mm_and_si128(fades, Splat16(step)));
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        const __m256i fades =
            _mm256_cmpeq_epi8(_mm256_subs_epu8(v, Splat32(Bound())), _mm256_setzero_si256());
        return _mm256_subs_epu8(v, _mm256_and_si256(fades, Splat32(step)));
    }
    // AVX-512 compares unsigned bytes into a mask, and subtracts under it.
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        const __mmask64 fades = _mm512_cmple_epu8_mask(v, Splat64(Bound()));
        return _mm512_mask_subs_epu8(v, fades, v, Splat64(step));
    }
    std::uint8_t Bound() const {
        return limit >= 128 ? limit : 255;
    }
#endif
};

struct DoubleRule {
    std::uint8_t operator()(std::uint8_t v) const { return AddSat(v, v); }
#if RASTER_SSE2
    __m128i operator()(__m128i v) const {
        return _mm_adds_epu8(v, v);
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        return _mm256_adds_epu8(v, v);
    }
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        return _mm512_adds_epu8(v, v);
    }
#endif
};

struct HalveRule {
    std::uint8_t operator()(std::uint8_t v) const { return static_cast<std::uint8_t>(v >> 1); }
#if RASTER_SSE2
    // The vector units shift 16-bit lanes at the narrowest; the mask drops
    // the bit that each high byte pushes into its low neighbour.
    __m128i operator()(__m128i v) const {
        return _mm_and_si128(_mm_srli_epi16(v, 1), Splat16(0x7F));
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        return _mm256_and_si256(_mm256_srli_epi16(v, 1), Splat32(0x7F));
    }
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        return _mm512_and_si512(_mm512_srli_epi16(v, 1), Splat64(0x7F));
    }
#endif
};

// The palette as ramps of RampLength indices: a pixel steps one index down its
// ramp, and one on the lowest index of a ramp goes to black.
template <unsigned RampLength>
struct RampRule {
    static constexpr std::uint8_t Mask = RampLength - 1;
    static_assert(Mask == 0x07 || Mask == 0x0F || Mask == 0x1F);
    std::uint8_t operator()(std::uint8_t v) const {
        return (v & Mask) != 0 ? static_cast<std::uint8_t>(v - 1) : 0;
    }
#if RASTER_SSE2
    __m128i operator()(__m128i v) const {
        const __m128i lowest = _mm_cmpeq_epi8(_mm_and_si128(v, Splat16(Mask)), _mm_setzero_si128());
        return _mm_andnot_si128(lowest, _mm_sub_epi8(v, Splat16(1)));
    }
    RASTER_AVX2 __m256i operator()(__m256i v) const {
        const __m256i lowest =
            _mm256_cmpeq_epi8(_mm256_and_si256(v, Splat32(Mask)), _mm256_setzero_si256());
        return _mm256_andnot_si256(lowest, _mm256_sub_epi8(v, Splat32(1)));
    }
    // The mask holds the pixels above the lowest index of their ramp; the
    // others are zeroed by the masked subtraction itself.
    RASTER_AVX512 __m512i operator()(__m512i v) const {
        const __mmask64 above = _mm512_test_epi8_mask(v, Splat64(Mask));
        return _mm512_maskz_sub_epi8(above, v, Splat64(1));
    }
#endif
};

template <typename Rule>
void TransformBlock(RowTable rows, int rowCount, const Rule& rule) {
    TransformBytes(rows[0], BlockBytes(rows, rowCount), rule);
}

}  // namespace

void FadeUp1(RowTable rows, int rowCount) {
    TransformBlock(rows, rowCount, AddRule{1});
}

void FadeDown1(RowTable rows, int rowCount) {
    TransformBlock(rows, rowCount, SubtractRule{1});
}

void FadeUpBy(RowTable rows, int rowCount, int step) {
    TransformBlock(rows, rowCount, AddRule{LowByte(step)});
}

void FadeDownBy(RowTable rows, int rowCount, int step) {
    TransformBlock(rows, rowCount, SubtractRule{LowByte(step)});
}

void FadeUpToCeiling(RowTable rows, int rowCount, int step, int ceiling) {
    TransformBlock(rows, rowCount, CeilingRule{LowByte(step), LowByte(ceiling)});
}

void FadeDownExceptAbove(RowTable rows, int rowCount, int step, int limit) {
    TransformBlock(rows, rowCount, ExemptAboveRule{LowByte(step), LowByte(limit)});
}

void DoublePixels(RowTable rows, int rowCount) {
    TransformBlock(rows, rowCount, DoubleRule{});
}

void HalvePixels(RowTable rows, int rowCount) {
    TransformBlock(rows, rowCount, HalveRule{});
}

void FadeRamps8(RowTable rows, int rowCount) {
    TransformBlock(rows, rowCount, RampRule<8>{});
}

void FadeRamps16(RowTable rows, int rowCount) {
    TransformBlock(rows, rowCount, RampRule<16>{});
}

void FadeRamps32(RowTable rows, int rowCount) {
    TransformBlock(rows, rowCount, RampRule<32>{});
}

// One group, on every set of lanes alike: the compiler turns the per-byte
// rule for eight bytes into the same few vector operations as the SSE2 rule,
// and a check of the lanes would add a quarter to a call this short.
void FadeRamps32Block(std::uint8_t* pixels) {
    for (std::size_t i = 0; i < GroupBytes; ++i) pixels[i] = RampRule<32>{}(pixels[i]);
}
