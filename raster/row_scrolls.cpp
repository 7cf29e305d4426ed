// Sideways scrolls and rotations of rows by one or two pixels. Row k starts
// rowLength bytes after row k - 1, and only the row's whole 8-byte groups
// move; a scroll fills the vacated places with black, a rotation with the
// pixels pushed out at the other end.
//
// The scope scrolls its whole 512 x 320 trace two pixels left on every tick,
// so ScrollRowsLeft2 has to cost about what a memmove of the bitmap costs.
#include "raster/byte_lanes.h"
#include "raster/raster.h"

#include <cstring>

namespace {

using namespace byte_lanes;

// One row of n bytes, n a whole number of groups and at least one group.
template <int Shift, bool Rotate>
void ShiftRowLeft(std::uint8_t* p, std::size_t n);
template <int Shift, bool Rotate>
void ShiftRowRight(std::uint8_t* p, std::size_t n);

#if RASTER_SSE2

// Sixteen bytes a step from the left, each step loading from Shift bytes
// further on: the bytes it reads lie to the right of everything written so
// far, so they are still the old ones. The last sixteen bytes, loaded before
// anything moves, shift within themselves; their store also repairs whatever
// the forward steps wrote over them.
template <int Shift, bool Rotate>
void ShiftRowLeft(std::uint8_t* p, std::size_t n) {
    if (n < 16) {
        const __m128i group = Load8(p);
        __m128i moved = _mm_srli_epi64(group, 8 * Shift);
        if constexpr (Rotate) moved = _mm_or_si128(moved, _mm_slli_epi64(group, 64 - 8 * Shift));
        Store8(p, moved);
        return;
    }
    const __m128i head = Load16(p);
    const __m128i tail = Load16(p + n - 16);
    for (std::size_t i = 0; i < n - 16; i += 16) Store16(p + i, Load16(p + i + Shift));
    __m128i last = _mm_srli_si128(tail, Shift);
    if constexpr (Rotate) last = _mm_or_si128(last, _mm_slli_si128(head, 16 - Shift));
    Store16(p + n - 16, last);
}

// The mirror image, walking from the right: an odd last group first, then
// sixteen bytes a step, each loading from Shift bytes further back, and the
// first sixteen bytes shifting within themselves.
template <int Shift, bool Rotate>
void ShiftRowRight(std::uint8_t* p, std::size_t n) {
    if (n < 16) {
        const __m128i group = Load8(p);
        __m128i moved = _mm_slli_epi64(group, 8 * Shift);
        if constexpr (Rotate) moved = _mm_or_si128(moved, _mm_srli_epi64(group, 64 - 8 * Shift));
        Store8(p, moved);
        return;
    }
    const __m128i head = Load16(p);
    const __m128i tail = Load16(p + n - 16);
    std::size_t top = n;
    if (n % 16 != 0) {
        top = n - 8;
        Store8(p + top, Load8(p + top - Shift));
    }
    for (std::size_t i = top - 16; i >= 16; i -= 16) Store16(p + i, Load16(p + i - Shift));
    __m128i first = _mm_slli_si128(head, Shift);
    if constexpr (Rotate) first = _mm_or_si128(first, _mm_srli_si128(tail, 16 - Shift));
    Store16(p, first);
}

#else

template <int Shift, bool Rotate>
void ShiftRowLeft(std::uint8_t* p, std::size_t n) {
    std::uint8_t pushedOut[Shift];
    std::memcpy(pushedOut, p, Shift);
    std::memmove(p, p + Shift, n - Shift);
    for (int k = 0; k < Shift; ++k) p[n - Shift + k] = Rotate ? pushedOut[k] : 0;
}

template <int Shift, bool Rotate>
void ShiftRowRight(std::uint8_t* p, std::size_t n) {
    std::uint8_t pushedOut[Shift];
    std::memcpy(pushedOut, p + n - Shift, Shift);
    std::memmove(p + Shift, p, n - Shift);
    for (int k = 0; k < Shift; ++k) p[k] = Rotate ? pushedOut[k] : 0;
}

#endif

template <void (*ShiftRow)(std::uint8_t*, std::size_t)>
void ShiftRows(RowTable rows, int rowCount, int rowLength) {
    const std::size_t n = WholeGroups(rowLength);
    if (n == 0) return;
    std::uint8_t* row = rows[0];
    for (int k = 0; k < rowCount; ++k, row += rowLength) ShiftRow(row, n);
}

}  // namespace

void ScrollRowsLeft1(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowLeft<1, false>>(rows, rowCount, rowLength);
}

void ScrollRowsLeft2(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowLeft<2, false>>(rows, rowCount, rowLength);
}

void ScrollRowsRight1(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowRight<1, false>>(rows, rowCount, rowLength);
}

void ScrollRowsRight2(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowRight<2, false>>(rows, rowCount, rowLength);
}

void RotateRowsLeft1(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowLeft<1, true>>(rows, rowCount, rowLength);
}

void RotateRowsLeft2(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowLeft<2, true>>(rows, rowCount, rowLength);
}

void RotateRowsRight1(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowRight<1, true>>(rows, rowCount, rowLength);
}

void RotateRowsRight2(RowTable rows, int rowCount, int rowLength) {
    ShiftRows<ShiftRowRight<2, true>>(rows, rowCount, rowLength);
}

// The rows taken as one long row: the first pixel of each row moves to the
// end of the row below it.
void ScrollStreamLeft1(RowTable rows, int rowCount, int rowLength) {
    const std::size_t n = WholeGroups(static_cast<std::ptrdiff_t>(rowCount) * rowLength);
    if (n != 0) ShiftRowLeft<1, false>(rows[0], n);
}
