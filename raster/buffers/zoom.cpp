// Two-times enlargement with linear interpolation, in two passes: each
// source row doubled sideways into an even destination row, then each odd
// destination row made the average of the even rows below and above it.
//
// The odd row at the top averages the last doubled row with the destination
// row above the enlarged area, as it stands; a destination therefore needs
// one row more than twice the source rows.
#include "raster/buffers/byte_lanes.h"
#include "raster/raster.h"

namespace {

using namespace byte_lanes;

// Each set of lanes has its own two passes over a row: DoubleRow turns n
// source pixels (a multiple of 4) into 2n destination pixels, each pixel and
// then the average of it and its right neighbour, the neighbour of the last
// pixel being black, walking the row from its right end; AverageRows makes
// the n bytes (a whole number of groups) of the row between `below` and
// `above` their average.
struct ZoomPasses {
    void (*doubleRow)(const std::uint8_t* s, std::uint8_t* d, std::size_t n);
    void (*averageRows)(const std::uint8_t* below, const std::uint8_t* above, std::uint8_t* between,
                        std::size_t n);
};

void DoubleRowPortable(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    d[2 * n - 2] = s[n - 1];
    d[2 * n - 1] = FloorAverage(s[n - 1], 0);
    for (std::size_t j = n - 1; j-- > 0;) {
        d[2 * j] = s[j];
        d[2 * j + 1] = FloorAverage(s[j], s[j + 1]);
    }
}

void AverageRowsPortable(const std::uint8_t* below, const std::uint8_t* above,
                         std::uint8_t* between, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) between[i] = FloorAverage(below[i], above[i]);
}

#if RASTER_SSE2

// Sixteen source pixels and their right neighbours into 32 destination bytes.
void InterleaveSse2(__m128i pixels, __m128i neighbours, std::uint8_t* d) {
    const __m128i between = FloorAverage(pixels, neighbours);
    Store16(d, _mm_unpacklo_epi8(pixels, between));
    Store16(d + 16, _mm_unpackhi_epi8(pixels, between));
}

void DoubleRowSse2(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    if (n < 16) {
        DoubleRowPortable(s, d, n);
        return;
    }
    // The last sixteen pixels find their neighbours by shifting within
    // themselves, so that nothing past the row's end is read.
    std::size_t j = n - 16;
    const __m128i last = Load16(s + j);
    InterleaveSse2(last, _mm_srli_si128(last, 1), d + 2 * j);
    while (j >= 16) {
        j -= 16;
        InterleaveSse2(Load16(s + j), Load16(s + j + 1), d + 2 * j);
    }
    // A short stretch left at the start is covered by one more step from
    // offset 0, rewriting a few destination bytes with the same values.
    if (j > 0) InterleaveSse2(Load16(s), Load16(s + 1), d);
}

void AverageRowsSse2(const std::uint8_t* below, const std::uint8_t* above, std::uint8_t* between,
                     std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Store16(between + i, FloorAverage(Load16(below + i), Load16(above + i)));
    }
    if (i < n) Store8(between + i, FloorAverage(Load8(below + i), Load8(above + i)));
}

// AVX2 interleaves within each 16-byte half of a register; the halves are
// then put in order.
RASTER_AVX2 void InterleaveAvx2(__m256i pixels, __m256i neighbours, std::uint8_t* d) {
    const __m256i between = FloorAverage(pixels, neighbours);
    const __m256i low = _mm256_unpacklo_epi8(pixels, between);   // pixels 0-7, 16-23
    const __m256i high = _mm256_unpackhi_epi8(pixels, between);  // pixels 8-15, 24-31
    Store32(d, _mm256_permute2x128_si256(low, high, 0x20));
    Store32(d + 32, _mm256_permute2x128_si256(low, high, 0x31));
}

// As DoubleRowSse2, 32 pixels a step.
RASTER_AVX2 void DoubleRowAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    if (n < 32) {
        DoubleRowSse2(s, d, n);
        return;
    }
    std::size_t j = n - 32;
    const __m256i last = Load32(s + j);
    // The upper half moved down, with zeros above it, supplies the byte that
    // crosses the middle and the black beyond the end.
    const __m256i upper = _mm256_permute2x128_si256(last, last, 0x81);
    InterleaveAvx2(last, _mm256_alignr_epi8(upper, last, 1), d + 2 * j);
    while (j >= 32) {
        j -= 32;
        InterleaveAvx2(Load32(s + j), Load32(s + j + 1), d + 2 * j);
    }
    if (j > 0) InterleaveAvx2(Load32(s), Load32(s + 1), d);
}

RASTER_AVX2 void AverageRowsAvx2(const std::uint8_t* below, const std::uint8_t* above,
                                 std::uint8_t* between, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        Store32(between + i, FloorAverage(Load32(below + i), Load32(above + i)));
    }
    AverageRowsSse2(below + i, above + i, between + i, n - i);
}

// AVX-512 interleaves within each 16-byte quarter; a two-register permute
// of 8-byte pieces puts the quarters in order.
RASTER_AVX512 void InterleaveAvx512(__m512i pixels, __m512i neighbours, std::uint8_t* d) {
    const __m512i between = FloorAverage(pixels, neighbours);
    const __m512i low = _mm512_unpacklo_epi8(pixels, between);   // 0-7, 16-23, 32-39, 48-55
    const __m512i high = _mm512_unpackhi_epi8(pixels, between);  // 8-15, 24-31, 40-47, 56-63
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    Store64(d, _mm512_permutex2var_epi64(low, first, high));
    Store64(d + 64, _mm512_permutex2var_epi64(low, second, high));
}

// As DoubleRowSse2, 64 pixels a step; the last pixels' neighbours are read
// under a mask that stops at the row's end and leaves black beyond it.
RASTER_AVX512 void DoubleRowAvx512(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    if (n < 64) {
        DoubleRowAvx2(s, d, n);
        return;
    }
    std::size_t j = n - 64;
    InterleaveAvx512(Load64(s + j), Load64(s + j + 1, FirstBytes(63)), d + 2 * j);
    while (j >= 64) {
        j -= 64;
        InterleaveAvx512(Load64(s + j), Load64(s + j + 1), d + 2 * j);
    }
    if (j > 0) InterleaveAvx512(Load64(s), Load64(s + 1), d);
}

RASTER_AVX512 void AverageRowsAvx512(const std::uint8_t* below, const std::uint8_t* above,
                                     std::uint8_t* between, std::size_t n) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        Store64(between + i, FloorAverage(Load64(below + i), Load64(above + i)));
    }
    if (i < n) {
        const __mmask64 rest = FirstBytes(n - i);
        Store64(between + i, FloorAverage(Load64(below + i, rest), Load64(above + i, rest)), rest);
    }
}

#endif

ZoomPasses PassesForActiveLanes() {
#if RASTER_SSE2
    switch (activeLanes) {
        case Lanes::Avx512:
            return {DoubleRowAvx512, AverageRowsAvx512};
        case Lanes::Avx2:
            return {DoubleRowAvx2, AverageRowsAvx2};
        case Lanes::Sse2:
            return {DoubleRowSse2, AverageRowsSse2};
        case Lanes::Portable:
            break;
    }
#endif
    return {DoubleRowPortable, AverageRowsPortable};
}

}  // namespace

void Zoom2x(RowTable source, RowTable destination, int rowCount) {
    const std::ptrdiff_t sourcePitch = Pitch(source);
    const std::ptrdiff_t destinationPitch = Pitch(destination);
    // The source row is taken in groups of four pixels, each giving one
    // 8-byte destination group.
    const std::size_t n =
        sourcePitch > 0 ? static_cast<std::size_t>(sourcePitch) & ~std::size_t{3} : 0;
    if (rowCount <= 0 || n == 0) return;

    const ZoomPasses passes = PassesForActiveLanes();
    const std::uint8_t* s = source[0];
    std::uint8_t* d = destination[0];
    for (int k = 0; k < rowCount; ++k) {
        passes.doubleRow(s + k * sourcePitch, d + 2 * k * destinationPitch, n);
    }
    for (int k = 0; k < rowCount; ++k) {
        std::uint8_t* between = d + (2 * k + 1) * destinationPitch;
        passes.averageRows(between - destinationPitch, between + destinationPitch, between, 2 * n);
    }
}
