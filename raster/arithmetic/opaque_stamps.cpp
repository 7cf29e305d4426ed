#include "raster/raster.h"

#include <cstddef>
#include <cstring>

namespace {

// The colour replicated into a register, read from the shared table so that
// a stamp costs one load for its fill value. Runs of four and two pixels then
// go out as single 32- and 16-bit stores; memcpy is how C++ spells an
// unaligned store, and it compiles to one move.
struct Fill {
    explicit Fill(int colour) {
        const std::uint8_t* bytes = ColourRepeat8[static_cast<std::uint8_t>(colour)].data();
        std::memcpy(&quad, bytes, sizeof quad);
        std::memcpy(&pair, bytes, sizeof pair);
        single = bytes[0];
    }
    void Put4(std::uint8_t* p) const { std::memcpy(p, &quad, sizeof quad); }
    void Put2(std::uint8_t* p) const { std::memcpy(p, &pair, sizeof pair); }
    void Put1(std::uint8_t* p) const { *p = single; }

    std::uint32_t quad;
    std::uint16_t pair;
    std::uint8_t single;
};

}  // namespace

void PutBlock4x4(RowTable rows, int x, int y, int colour) {
    const Fill fill(colour);
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    fill.Put4(p);
    fill.Put4(p + pitch);
    fill.Put4(p + 2 * pitch);
    fill.Put4(p + 3 * pitch);
}

void PutDisc4x4(RowTable rows, int x, int y, int colour) {
    const Fill fill(colour);
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    fill.Put2(p + 1);
    fill.Put4(p + pitch);
    fill.Put4(p + 2 * pitch);
    fill.Put2(p + 3 * pitch + 1);
}

void PutDisc5x5(RowTable rows, int x, int y, int colour) {
    const Fill fill(colour);
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    fill.Put2(p + 1);
    fill.Put1(p + 3);
    fill.Put4(p + pitch);
    fill.Put1(p + pitch + 4);
    fill.Put4(p + 2 * pitch);
    fill.Put1(p + 2 * pitch + 4);
    fill.Put4(p + 3 * pitch);
    fill.Put1(p + 3 * pitch + 4);
    fill.Put2(p + 4 * pitch + 1);
    fill.Put1(p + 4 * pitch + 3);
}

void PutBlock6x6(RowTable rows, int x, int y, int colour) {
    const Fill fill(colour);
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    fill.Put4(p);
    fill.Put2(p + 4);
    fill.Put4(p + pitch);
    fill.Put2(p + pitch + 4);
    fill.Put4(p + 2 * pitch);
    fill.Put2(p + 2 * pitch + 4);
    fill.Put4(p + 3 * pitch);
    fill.Put2(p + 3 * pitch + 4);
    fill.Put4(p + 4 * pitch);
    fill.Put2(p + 4 * pitch + 4);
    fill.Put4(p + 5 * pitch);
    fill.Put2(p + 5 * pitch + 4);
}

void PutDisc6x6(RowTable rows, int x, int y, int colour) {
    const Fill fill(colour);
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y] + x;
    fill.Put2(p + 2);
    fill.Put4(p + pitch + 1);
    fill.Put4(p + 2 * pitch);
    fill.Put2(p + 2 * pitch + 4);
    fill.Put4(p + 3 * pitch);
    fill.Put2(p + 3 * pitch + 4);
    fill.Put4(p + 4 * pitch + 1);
    fill.Put2(p + 5 * pitch + 2);
}
