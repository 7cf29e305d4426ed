// Sideways scrolls and rotations of rows by one or two pixels. Row k starts
// rowLength bytes after row k - 1, and only the row's whole 8-byte groups
// move; a scroll fills the vacated places with black, a rotation with the
// pixels pushed out at the other end.
//
// The scope scrolls its whole 512 x 320 trace two pixels left on every tick.
// Each row is one overlapping move, and the C library's memmove is already
// the fastest vector code for that on the processor it runs on (it picks
// AVX2 or wider at run time where there is one): row by row it takes about
// 1.1 times as long as one memmove of the whole bitmap, where a hand-written
// loop of 16-byte SSE2 moves took 1.6 to 2.2 times as long on the machine of
// bench/README.md. So every set of vector lanes, and the portable build,
// shares this code.
#include "raster/buffers/byte_lanes.h"
#include "raster/raster.h"

#include <cstring>

namespace {

using namespace byte_lanes;

// One row of n bytes, n a whole number of groups and at least one group.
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
