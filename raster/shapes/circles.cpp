// Midpoint circle outlines, drawn or XORed into the picture.
#include "raster/raster.h"
#include "raster/shapes/midpoint_circle.h"

#include <cstdint>

using midpoint_circle::WalkCaps;
using midpoint_circle::WalkSides;

void DrawCircle(RowTable rows, int x, int y, int r, int colour) {
    const auto ink = static_cast<std::uint8_t>(colour);
    WalkSides(rows, x, y, r, [ink](std::uint8_t* up, std::uint8_t* down, int a, int) {
        up[a] = ink;
        up[-a] = ink;
        down[a] = ink;
        down[-a] = ink;
    });
    WalkCaps(rows, x, y, r, [ink](std::uint8_t* up, std::uint8_t* down, int i, bool, bool) {
        up[i] = ink;
        up[-i] = ink;
        down[i] = ink;
        down[-i] = ink;
    });
}

// The four axis points are where the symmetric writes meet themselves (the
// two side rows coincide at i = 0, and so do the two cap columns); they are
// written once, so that every pixel is toggled exactly once and a second call
// restores the picture.
void XorCircle(RowTable rows, int x, int y, int r, int colour) {
    const auto ink = static_cast<std::uint8_t>(colour);
    WalkSides(rows, x, y, r, [ink](std::uint8_t* up, std::uint8_t* down, int a, int i) {
        up[a] ^= ink;
        up[-a] ^= ink;
        if (i != 0) {
            down[a] ^= ink;
            down[-a] ^= ink;
        }
    });
    WalkCaps(rows, x, y, r, [ink](std::uint8_t* up, std::uint8_t* down, int i, bool, bool) {
        up[i] ^= ink;
        down[i] ^= ink;
        if (i != 0) {
            up[-i] ^= ink;
            down[-i] ^= ink;
        }
    });
}
