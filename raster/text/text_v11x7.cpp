#include "raster/raster.h"
#include "raster/text/glyph_stamp.h"

namespace {

constexpr int GlyphRows = 7;

// Eleven columns from x, bit 15 first; the turned glyph climbs from row y.
void Stamp(RowTable rows, int x, int y, const std::uint16_t* glyph, int colour) {
    glyph_stamp::Stamp<std::uint16_t, GlyphRows, 11, 15, glyph_stamp::Up>(rows, x, y, glyph,
                                                                          colour);
}

}  // namespace

void DrawCharV11x7(RowTable rows, int x, int y, int code, int colour) {
    Stamp(rows, x, y, FontV11x7.data() + CharGlyphMap[code & 255] * GlyphRows, colour);
}

void DrawGroupGlyphV11x7(RowTable rows, int x, int y, int glyph, int group, int colour) {
    Stamp(rows, x, y, GroupTableV11x7[group] + glyph * GlyphRows, colour);
}
