/*
 * Draws horizontal and vertical lines, both ends included, in a plain colour, a dash pattern or a
 * colour gradient. Coordinates are not clipped, so callers must keep them inside the bitmap.
 */
#include "raster/pattern_word.h"
#include "raster/raster.h"

#include <utility>

void HLine(RowTable rows, int x1, int y, int x2, int colour) {
    if (x1 > x2) std::swap(x1, x2);
    std::uint8_t* p = rows[y] + x1;
    for (int n = x2 - x1; n >= 0; --n) *p++ = static_cast<std::uint8_t>(colour);
}

void VLine(RowTable rows, int x, int y1, int y2, int colour) {
    if (y1 > y2) std::swap(y1, y2);
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y1] + x;
    for (int n = y2 - y1; n >= 0; --n, p += pitch) *p = static_cast<std::uint8_t>(colour);
}

// One bit is used per pixel, drawn or skipped, from the smaller x upwards. The caller's word stays
// rotated, so a following line continues the dashes.
void PatternHLine(RowTable rows, int x1, int y, int x2, int colour, std::uint16_t& pattern) {
    if (x1 > x2) std::swap(x1, x2);
    std::uint8_t* p = rows[y] + x1;
    for (int n = x2 - x1; n >= 0; --n, ++p) {
        if (NextPatternBit(pattern)) *p = static_cast<std::uint8_t>(colour);
    }
}

void PatternVLine(RowTable rows, int x, int y1, int y2, int colour, std::uint16_t& pattern) {
    if (y1 > y2) std::swap(y1, y2);
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* p = rows[y1] + x;
    for (int n = y2 - y1; n >= 0; --n, p += pitch) {
        if (NextPatternBit(pattern)) *p = static_cast<std::uint8_t>(colour);
    }
}

void GradientHLine(RowTable rows, int x1, int y, int x2, int colour1, int colour2) {
    unsigned c1 = static_cast<std::uint8_t>(colour1);
    unsigned c2 = static_cast<std::uint8_t>(colour2);
    // Starting from the darker end keeps c2 - c1 from going negative in unsigned arithmetic; the
    // direction then follows the swapped ends.
    if (c1 > c2) {
        std::swap(x1, x2);
        std::swap(c1, c2);
    }
    const int n = x2 > x1 ? x2 - x1 : x1 - x2;
    if (n == 0) return;
    const int direction = x2 > x1 ? 1 : -1;
    // Colours are held in 1/256 steps: 10 to 20 over n = 4 gives a step of 640 and pixels 10, 13,
    // 15, 18, 20. The largest step, 255 * 256, still fits 16 bits.
    const auto step = static_cast<std::uint16_t>((c2 - c1) * 256 / static_cast<unsigned>(n));
    auto accumulator = static_cast<std::uint16_t>(c1 * 256 + 128);
    std::uint8_t* p = rows[y] + x1;
    for (int i = 0; i <= n; ++i, p += direction) {
        *p = static_cast<std::uint8_t>(accumulator >> 8);
        accumulator = static_cast<std::uint16_t>(accumulator + step);
    }
}
