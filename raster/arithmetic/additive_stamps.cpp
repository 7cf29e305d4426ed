#include "raster/arithmetic/clamped_byte.h"
#include "raster/raster.h"

#include <cstddef>

namespace {

void Add(std::uint8_t* p, int v) {
    *p = clamped_byte::Add(*p, v);
}

void AddRun4(std::uint8_t* p, int v) {
    Add(p, v);
    Add(p + 1, v);
    Add(p + 2, v);
    Add(p + 3, v);
}

}  // namespace

void AddBlock2x2(RowTable rows, int x, int y, int v) {
    std::uint8_t* p = rows[y] + x;
    std::uint8_t* above = p + Pitch(rows);
    Add(p, v);
    Add(p + 1, v);
    Add(above, v);
    Add(above + 1, v);
}

void AddPlus3x3(RowTable rows, int x, int y, int v) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    Add(p - pitch, v);
    Add(p - 1, v);
    Add(p, v);
    Add(p + 1, v);
    Add(p + pitch, v);
}

// Centred on (x, y) like the library's other 3 x 3 stamps, so a caller can
// swap a plus or a block for a glow without moving it.
void AddGlow3x3(RowTable rows, int x, int y, int v) {
    const std::ptrdiff_t pitch = Pitch(rows);
    const int centre = static_cast<std::uint8_t>(v);
    const int edge = centre >> 1;
    const int corner = centre >> 2;
    std::uint8_t* below = rows[y] + x - pitch;
    std::uint8_t* middle = below + pitch;
    std::uint8_t* above = middle + pitch;
    Add(below - 1, corner);
    Add(below, edge);
    Add(below + 1, corner);
    Add(middle - 1, edge);
    Add(middle, centre);
    Add(middle + 1, edge);
    Add(above - 1, corner);
    Add(above, edge);
    Add(above + 1, corner);
}

// Walks down from y2 while the row is above y1, so ends given the wrong way
// round touch row y2 alone.
void AddVBar4(RowTable rows, int x, int y1, int y2, int v) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y2] + x;
    AddRun4(p, v);
    for (int row = y2; row > y1; --row) {
        p -= pitch;
        AddRun4(p, v);
    }
}
