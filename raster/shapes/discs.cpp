// Filled midpoint circles: a plain disc, and a disc whose outline has a
// colour of its own.
#include "raster/raster.h"
#include "raster/shapes/midpoint_circle.h"
#include "raster/shapes/pair_store.h"

#include <cstdint>

using midpoint_circle::WalkCaps;
using midpoint_circle::WalkSides;
using pair_store::StoreSpan;

// A cap row is visited once per pair it holds and filled only at the widest
// one.
void FillDisc(RowTable rows, int x, int y, int r, int colour) {
    const std::uint16_t pair = pair_store::Doubled(colour);
    WalkSides(rows, x, y, r, [pair](std::uint8_t* up, std::uint8_t* down, int a, int) {
        StoreSpan(up - a, up + a, pair);
        StoreSpan(down - a, down + a, pair);
    });
    WalkCaps(rows, x, y, r,
             [pair](std::uint8_t* up, std::uint8_t* down, int i, bool, bool lastOfRow) {
                 if (!lastOfRow) return;
                 StoreSpan(up - i, up + i, pair);
                 StoreSpan(down - i, down + i, pair);
             });
}

// Each row gets its fill span first and its outline pixels after, so the
// outline wins where they meet. A side row holds one outline pixel at each
// end; a cap row holds a run at each end, from its narrowest pair outward, so
// its fill span is laid at the narrowest pair and the run is drawn over it.
void DrawFilledCircle(RowTable rows, int x, int y, int r, int outlineColour, int fillColour) {
    const auto ink = static_cast<std::uint8_t>(outlineColour);
    const std::uint16_t fill = pair_store::Doubled(fillColour);
    WalkSides(rows, x, y, r, [ink, fill](std::uint8_t* up, std::uint8_t* down, int a, int) {
        StoreSpan(up - a, up + a, fill);
        StoreSpan(down - a, down + a, fill);
        up[a] = ink;
        up[-a] = ink;
        down[a] = ink;
        down[-a] = ink;
    });
    WalkCaps(rows, x, y, r,
             [ink, fill](std::uint8_t* up, std::uint8_t* down, int i, bool firstOfRow, bool) {
                 if (firstOfRow) {
                     StoreSpan(up - i, up + i, fill);
                     StoreSpan(down - i, down + i, fill);
                 }
                 up[i] = ink;
                 up[-i] = ink;
                 down[i] = ink;
                 down[-i] = ink;
             });
}
