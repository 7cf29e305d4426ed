// Stamps of the quarter-turned 13 x 9 face. The box grows upward from y, so a
// line of these characters, stacked, reads from the bottom up.
#include "raster/raster.h"
#include "raster/text/glyph_stamp.h"

namespace {

constexpr int Rows = 9;

void StampV13x9(RowTable rows, int x, int y, const std::uint16_t* glyph, int colour) {
    glyph_stamp::Stamp<std::uint16_t, Rows, 13, 15, glyph_stamp::Up>(rows, x, y, glyph, colour);
}

}  // namespace

void DrawCharV13x9(RowTable rows, int x, int y, int code, int colour) {
    StampV13x9(rows, x, y, FontV13x9.data() + CharGlyphMap[code & 0xFF] * Rows, colour);
}

void DrawGroupGlyphV13x9(RowTable rows, int x, int y, int glyph, int group, int colour) {
    StampV13x9(rows, x, y, GroupTableV13x9[group] + glyph * Rows, colour);
}
