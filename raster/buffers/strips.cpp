// Brightening an eight-pixel-wide vertical strip, row by row through the row
// table from the high row down to the low row.
#include "raster/buffers/byte_lanes.h"
#include "raster/raster.h"

namespace {

using namespace byte_lanes;

template <int Times>
void BrightenStrip(RowTable rows, int x, int lowRow, int highRow, std::uint8_t value) {
    for (int y = highRow; y >= lowRow; --y) {
        std::uint8_t* p = rows[y] + x;
#if RASTER_SSE2
        __m128i v = Load8(p);
        for (int t = 0; t < Times; ++t) v = _mm_adds_epu8(v, Splat(value));
        Store8(p, v);
#else
        for (std::size_t i = 0; i < GroupBytes; ++i) {
            for (int t = 0; t < Times; ++t) p[i] = AddSat(p[i], value);
        }
#endif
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
