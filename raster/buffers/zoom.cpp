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

// n source pixels (a multiple of 4) into 2n destination pixels: each pixel,
// then the average of it and its right neighbour, the neighbour of the last
// pixel being black. The row is walked from its right end.
void DoubleRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n);

// n bytes (a whole number of groups) of the row between `below` and `above`.
void AverageRows(const std::uint8_t* below, const std::uint8_t* above, std::uint8_t* between,
                 std::size_t n);

void DoubleRowScalar(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    d[2 * n - 2] = s[n - 1];
    d[2 * n - 1] = FloorAverage(s[n - 1], 0);
    for (std::size_t j = n - 1; j-- > 0;) {
        d[2 * j] = s[j];
        d[2 * j + 1] = FloorAverage(s[j], s[j + 1]);
    }
}

#if RASTER_SSE2

// Sixteen source pixels and their right neighbours into 32 destination bytes.
void Interleave(__m128i pixels, __m128i neighbours, std::uint8_t* d) {
    const __m128i between = FloorAverage(pixels, neighbours);
    Store16(d, _mm_unpacklo_epi8(pixels, between));
    Store16(d + 16, _mm_unpackhi_epi8(pixels, between));
}

void DoubleRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    if (n < 16) {
        DoubleRowScalar(s, d, n);
        return;
    }
    // The last sixteen pixels find their neighbours by shifting within
    // themselves, so that nothing past the row's end is read.
    std::size_t j = n - 16;
    const __m128i last = Load16(s + j);
    Interleave(last, _mm_srli_si128(last, 1), d + 2 * j);
    while (j >= 16) {
        j -= 16;
        Interleave(Load16(s + j), Load16(s + j + 1), d + 2 * j);
    }
    // A short stretch left at the start is covered by one more step from
    // offset 0, rewriting a few destination bytes with the same values.
    if (j > 0) Interleave(Load16(s), Load16(s + 1), d);
}

void AverageRows(const std::uint8_t* below, const std::uint8_t* above, std::uint8_t* between,
                 std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Store16(between + i, FloorAverage(Load16(below + i), Load16(above + i)));
    }
    if (i < n) Store8(between + i, FloorAverage(Load8(below + i), Load8(above + i)));
}

#else

void DoubleRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
    DoubleRowScalar(s, d, n);
}

void AverageRows(const std::uint8_t* below, const std::uint8_t* above, std::uint8_t* between,
                 std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) between[i] = FloorAverage(below[i], above[i]);
}

#endif

}  // namespace

void Zoom2x(RowTable source, RowTable destination, int rowCount) {
    const std::ptrdiff_t sourcePitch = Pitch(source);
    const std::ptrdiff_t destinationPitch = Pitch(destination);
    // The source row is taken in groups of four pixels, each giving one
    // 8-byte destination group.
    const std::size_t n =
        sourcePitch > 0 ? static_cast<std::size_t>(sourcePitch) & ~std::size_t{3} : 0;
    if (rowCount <= 0 || n == 0) return;

    const std::uint8_t* s = source[0];
    std::uint8_t* d = destination[0];
    for (int k = 0; k < rowCount; ++k) {
        DoubleRow(s + k * sourcePitch, d + 2 * k * destinationPitch, n);
    }
    for (int k = 0; k < rowCount; ++k) {
        std::uint8_t* between = d + (2 * k + 1) * destinationPitch;
        AverageRows(between - destinationPitch, between + destinationPitch, between, 2 * n);
    }
}
