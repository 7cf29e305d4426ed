// Fixed ring markers from 3 x 3 to 9 x 9 pixels, plain or around a filled
// centre. Straight-line code: each marker is a handful of stores at fixed
// offsets from one pixel address, neighbouring pixels of a row paired into
// 16-bit stores. The corners of each box stay untouched.
#include "raster/raster.h"
#include "raster/shapes/pair_store.h"

#include <cstddef>
#include <cstdint>

using pair_store::Doubled;
using pair_store::Store2;
using pair_store::Store3;

namespace {

// The four neighbours of c.
void Ring1At(std::uint8_t* c, std::ptrdiff_t pitch, std::uint8_t ink) {
    c[pitch] = ink;
    c[-1] = ink;
    c[1] = ink;
    c[-pitch] = ink;
}

// Rows y+2 and y-1 hold columns x..x+1, rows y and y+1 columns x-1 and x+2.
void Ring4x4At(std::uint8_t* p, std::ptrdiff_t pitch, int colour) {
    const std::uint16_t pair = Doubled(colour);
    const auto ink = static_cast<std::uint8_t>(colour);
    Store2(p + 2 * pitch, pair);
    p[pitch - 1] = ink;
    p[pitch + 2] = ink;
    p[-1] = ink;
    p[2] = ink;
    Store2(p - pitch, pair);
}

// Rows y+-2 hold columns x-1..x+1, rows y-1..y+1 columns x-2 and x+2.
void Ring2At(std::uint8_t* c, std::ptrdiff_t pitch, int colour) {
    const std::uint16_t pair = Doubled(colour);
    const auto ink = static_cast<std::uint8_t>(colour);
    Store3(c + 2 * pitch - 1, pair);
    c[pitch - 2] = ink;
    c[pitch + 2] = ink;
    c[-2] = ink;
    c[2] = ink;
    c[-pitch - 2] = ink;
    c[-pitch + 2] = ink;
    Store3(c - 2 * pitch - 1, pair);
}

// Rows y+-3 hold columns x-1..x+1, rows y+-2 columns x-2 and x+2, rows
// y-1..y+1 columns x-3 and x+3.
void Ring3At(std::uint8_t* c, std::ptrdiff_t pitch, int colour) {
    const std::uint16_t pair = Doubled(colour);
    const auto ink = static_cast<std::uint8_t>(colour);
    Store3(c + 3 * pitch - 1, pair);
    c[2 * pitch - 2] = ink;
    c[2 * pitch + 2] = ink;
    c[pitch - 3] = ink;
    c[pitch + 3] = ink;
    c[-3] = ink;
    c[3] = ink;
    c[-pitch - 3] = ink;
    c[-pitch + 3] = ink;
    c[-2 * pitch - 2] = ink;
    c[-2 * pitch + 2] = ink;
    Store3(c - 3 * pitch - 1, pair);
}

}  // namespace

// The 3 x 3 markers are centred one pixel left of and one below (x, y).
void DrawRing1(RowTable rows, int x, int y, int colour) {
    Ring1At(rows[y - 1] + x - 1, Pitch(rows), static_cast<std::uint8_t>(colour));
}

void DrawFilledRing1(RowTable rows, int x, int y, int colour, int fillColour) {
    std::uint8_t* c = rows[y - 1] + x - 1;
    Ring1At(c, Pitch(rows), static_cast<std::uint8_t>(colour));
    *c = static_cast<std::uint8_t>(fillColour);
}

// The 4 x 4 markers have no centre pixel: (x, y) is the lower left of their
// central 2 x 2.
void DrawRing4x4(RowTable rows, int x, int y, int colour) {
    Ring4x4At(rows[y] + x, Pitch(rows), colour);
}

void DrawFilledRing4x4(RowTable rows, int x, int y, int colour, int fillColour) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    Ring4x4At(p, pitch, colour);
    const std::uint16_t fill = Doubled(fillColour);
    Store2(p + pitch, fill);
    Store2(p, fill);
}

void DrawRing2(RowTable rows, int x, int y, int colour) {
    Ring2At(rows[y] + x, Pitch(rows), colour);
}

// The sampling marker of the scope trace.
void DrawFilledRing2(RowTable rows, int x, int y, int colour, int fillColour) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* c = rows[y] + x;
    Ring2At(c, pitch, colour);
    const std::uint16_t fill = Doubled(fillColour);
    Store3(c + pitch - 1, fill);
    Store3(c - 1, fill);
    Store3(c - pitch - 1, fill);
}

void DrawRing3(RowTable rows, int x, int y, int colour) {
    Ring3At(rows[y] + x, Pitch(rows), colour);
}

void DrawFilledRing3(RowTable rows, int x, int y, int colour, int fillColour) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* c = rows[y] + x;
    Ring3At(c, pitch, colour);
    const std::uint16_t fill = Doubled(fillColour);
    Store3(c + 2 * pitch - 1, fill);
    Store2(c + pitch - 2, fill);
    Store3(c + pitch, fill);
    Store2(c - 2, fill);
    Store3(c, fill);
    Store2(c - pitch - 2, fill);
    Store3(c - pitch, fill);
    Store3(c - 2 * pitch - 1, fill);
}

// Rows y+-4 hold columns x-2..x+2, rows y+-3 columns x-3 and x+3, rows
// y-2..y+2 columns x-4 and x+4.
void DrawRing4(RowTable rows, int x, int y, int colour) {
    const std::ptrdiff_t pitch = Pitch(rows);
    const std::uint16_t pair = Doubled(colour);
    const auto ink = static_cast<std::uint8_t>(colour);
    std::uint8_t* c = rows[y] + x;
    Store2(c + 4 * pitch - 2, pair);
    Store3(c + 4 * pitch, pair);
    c[3 * pitch - 3] = ink;
    c[3 * pitch + 3] = ink;
    c[2 * pitch - 4] = ink;
    c[2 * pitch + 4] = ink;
    c[pitch - 4] = ink;
    c[pitch + 4] = ink;
    c[-4] = ink;
    c[4] = ink;
    c[-pitch - 4] = ink;
    c[-pitch + 4] = ink;
    c[-2 * pitch - 4] = ink;
    c[-2 * pitch + 4] = ink;
    c[-3 * pitch - 3] = ink;
    c[-3 * pitch + 3] = ink;
    Store2(c - 4 * pitch - 2, pair);
    Store3(c - 4 * pitch, pair);
}
