#include "raster/raster.h"

#include <cstring>

namespace {

// A run of two or four pixels goes out as one 16- or 32-bit store; memcpy is
// how C++ spells an unaligned store without undefined behaviour, and the
// compiler turns it into a single move.
void Store2(std::uint8_t* p, int colour) {
    const auto c = static_cast<std::uint8_t>(colour);
    const std::uint16_t pair = static_cast<std::uint16_t>(c * 0x0101u);
    std::memcpy(p, &pair, sizeof pair);
}

void Store4(std::uint8_t* p, int colour) {
    const auto c = static_cast<std::uint8_t>(colour);
    const std::uint32_t quad = c * 0x01010101u;
    std::memcpy(p, &quad, sizeof quad);
}

}  // namespace

void PutPixel(RowTable rows, int x, int y, int colour) {
    rows[y][x] = static_cast<std::uint8_t>(colour);
}

void PutPixel2(RowTable rows, int x, int y, int colour) { Store2(rows[y] + x, colour); }

void PutPixel3(RowTable rows, int x, int y, int colour) {
    std::uint8_t* p = rows[y] + x;
    Store2(p, colour);
    p[2] = static_cast<std::uint8_t>(colour);
}

void PutPixel4(RowTable rows, int x, int y, int colour) { Store4(rows[y] + x, colour); }

void PutBlock1x2(RowTable rows, int x, int y, int colour) {
    std::uint8_t* p = rows[y] + x;
    p[0] = static_cast<std::uint8_t>(colour);
    p[Pitch(rows)] = static_cast<std::uint8_t>(colour);
}

void PutBlock2x2(RowTable rows, int x, int y, int colour) {
    std::uint8_t* p = rows[y] + x;
    Store2(p, colour);
    Store2(p + Pitch(rows), colour);
}

void PutPlus3x3(RowTable rows, int x, int y, int colour) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    p[-pitch] = static_cast<std::uint8_t>(colour);
    PutPixel3(rows, x - 1, y, colour);
    p[pitch] = static_cast<std::uint8_t>(colour);
}

void PutBlock3x3(RowTable rows, int x, int y, int colour) {
    PutPixel3(rows, x - 1, y - 1, colour);
    PutPixel3(rows, x - 1, y, colour);
    PutPixel3(rows, x - 1, y + 1, colour);
}
