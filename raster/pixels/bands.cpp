/*
 * Clears, fills and scrolls bands of rows, each with one memset or memmove from a row pointer,
 * which relies on the rows lying one after another in memory.
 */
#include "raster/raster.h"

#include <cstddef>
#include <cstring>

namespace {

// The bands are written in whole 4-byte units; a ragged tail is left alone.
std::size_t WholeWords(std::ptrdiff_t bytes) {
    return bytes > 0 ? static_cast<std::size_t>(bytes) & ~std::size_t{3} : 0;
}

}  // namespace

void ClearRows(RowTable rows, int rowCount) {
    std::memset(rows[0], 0, WholeWords(Pitch(rows) * rowCount));
}

void ClearRowRange(RowTable rows, int firstRow, int rowCount) {
    std::memset(rows[firstRow], 0, WholeWords(Pitch(rows) * rowCount));
}

void FillBuffer(RowTable rows, int width, int height, int colour) {
    const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(width) * height;
    std::memset(rows[0], static_cast<std::uint8_t>(colour), WholeWords(bytes));
}

void ScrollRowsUp1(RowTable rows, int rowCount) {
    const std::ptrdiff_t pitch = Pitch(rows);
    // Source and destination overlap, hence memmove. Row 0 keeps its pixels, and a rowCount of 1
    // or less moves nothing.
    std::memmove(rows[0] + pitch, rows[0], WholeWords(pitch * (rowCount - 1)));
}
