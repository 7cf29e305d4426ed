/*
 * Stamps one 8 x 8 glyph by number, leaving pixels under clear bits untouched.
 */
#include "raster/raster.h"
#include "raster/text/glyph_stamp.h"

void DrawGlyph8x8(RowTable rows, int x, int y, int glyph, int colour) {
    glyph_stamp::Stamp<std::uint8_t, 8, 8, 7, glyph_stamp::Down>(
        rows, x, y, BoxGlyphs8x8.data() + glyph * 8, colour);
}
