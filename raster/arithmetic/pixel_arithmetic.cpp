/*
 * Reads or rewrites the one pixel at rows[y][x], taking x and y as given, so clipping is the
 * caller's job.
 */
#include "raster/arithmetic/clamped_byte.h"
#include "raster/raster.h"

std::uint32_t GetPixel(RowTable rows, int x, int y) {
    return rows[y][x];
}

void IncPixel(RowTable rows, int x, int y) {
    std::uint8_t& p = rows[y][x];
    p = clamped_byte::Add(p, 1);
}

void DecPixel(RowTable rows, int x, int y) {
    std::uint8_t& p = rows[y][x];
    p = clamped_byte::Sub(p, 1);
}

// Only the low byte of v counts, so -1 adds 255 and leaves any pixel at 255.
void AddPixel(RowTable rows, int x, int y, int v) {
    std::uint8_t& p = rows[y][x];
    p = clamped_byte::Add(p, v);
}

void SubPixel(RowTable rows, int x, int y, int v) {
    std::uint8_t& p = rows[y][x];
    p = clamped_byte::Sub(p, v);
}

void XorPixel(RowTable rows, int x, int y, int v) {
    std::uint8_t& p = rows[y][x];
    p = static_cast<std::uint8_t>(p ^ v);
}

// Negates modulo 256: 1 becomes 255, 0 and 128 stay as they are, and a second call restores the
// pixel.
void NegPixel(RowTable rows, int x, int y) {
    std::uint8_t& p = rows[y][x];
    p = static_cast<std::uint8_t>(0u - p);
}

// The old pixel value is the index, so table must cover every value the pixel can hold, up to 255.
void MapPixel(RowTable rows, int x, int y, const std::uint8_t* table) {
    std::uint8_t& p = rows[y][x];
    p = table[p];
}

// With floor 10, 30 becomes 15, but 12 and even 4 become 10.
void HalvePixel(RowTable rows, int x, int y, int floor) {
    std::uint8_t& p = rows[y][x];
    const auto low = static_cast<std::uint8_t>(floor);
    const auto half = static_cast<std::uint8_t>(p >> 1);
    p = half < low ? low : half;
}

// With ceiling 100, 40 becomes 80, while 60 and even 120 become 100.
void DoublePixel(RowTable rows, int x, int y, int ceiling) {
    std::uint8_t& p = rows[y][x];
    const auto high = static_cast<std::uint8_t>(ceiling);
    // Doubled in a wider register, a value that overflowed 8 bits is above any
    // ceiling, so one comparison covers both limits.
    const unsigned twice = unsigned{p} << 1;
    p = twice > high ? high : static_cast<std::uint8_t>(twice);
}
