// Brightening an eight-pixel-wide vertical strip, row by row through the row
// table from the high row down to the low row.
#include "raster/buffers/byte_lanes.h"
#include "raster/raster.h"

namespace {

using namespace byte_lanes;

// A strip is one 8-byte group a row, which wider lanes cannot speed up: every
// set of vector lanes takes the SSE2 step.
template <int Times>
void BrightenStrip(RowTable rows, int x, int lowRow, int highRow, std::uint8_t value) {
#if RASTER_SSE2
    if (activeLanes != Lanes::Portable) {
        for (int y = highRow; y >= lowRow; --y) {
            std::uint8_t* p = rows[y] + x;
            __m128i v = Load8(p);
            for (int t = 0; t < Times; ++t) v = _mm_adds_epu8(v, Splat16(value));
            Store8(p, v);
        }
        return;
    }
#endif
    for (int y = highRow; y >= lowRow; --y) {
        std::uint8_t* p = rows[y] + x;
        for (std::size_t i = 0; i < GroupBytes; ++i) {
            for (int t = 0; t < Times; ++t) p[i] = AddSat(p[i], value);
        }
    }
}

}  // namespace

void BrightenStrip8(RowTable rows, int x, int lowRow, int highRow, int value) {
    BrightenStrip<1>(rows, x, lowRow, highRow, LowByte(value));
}

// The value goes on twice, saturating each time.
void BrightenStrip8Double(RowTable rows, int x, int lowRow, int highRow, int value) {
    BrightenStrip<2>(rows, x, lowRow, highRow, LowByte(value));
}
