/*
 * Draws 8 x 12 characters by code, as strings or by group, with the glyph's own columns starting
 * at x + 1 on each path.
 */
#include "raster/raster.h"
#include "raster/text/glyph_stamp.h"

namespace {

constexpr int GlyphRows = 12;
// One less than the glyph width, so a glyph's first column lands on its predecessor's last;
// transparent stamping keeps the earlier ink there.
constexpr int Advance = 7;

const std::uint8_t* GlyphOf(int code) {
    return Font8x12.data() + CharGlyphMap[code & 255] * GlyphRows;
}

}  // namespace

void DrawChar8x12(RowTable rows, int x, int y, int code, int foreground, int background,
                  bool opaque) {
    if (opaque) {
        // Nine columns from x: column x would test bit 8, which a byte never
        // has, so it always gets the background.
        glyph_stamp::StampOpaque<std::uint8_t, GlyphRows, 9, 8, glyph_stamp::Down>(
            rows, x, y, GlyphOf(code), foreground, background);
    } else {
        // The shift to x + 1 matches the opaque branch, where bit 7 is column 1.
        glyph_stamp::Stamp<std::uint8_t, GlyphRows, 8, 7, glyph_stamp::Down>(
            rows, x + 1, y, GlyphOf(code), foreground);
    }
}

// The background 0 is never drawn, because opaque is false.
void DrawText8x12(RowTable rows, const char* text, int x, int y, int colour) {
    for (int i = 0; text[i] != '\0'; ++i) {
        DrawChar8x12(rows, x + Advance * i, y, static_cast<unsigned char>(text[i]), colour, 0,
                     false);
    }
}

void DrawGroupGlyph8x12(RowTable rows, int x, int y, int glyph, int group, int colour) {
    glyph_stamp::Stamp<std::uint8_t, GlyphRows, 8, 7, glyph_stamp::Down>(
        rows, x + 1, y, GroupTable8x12[group] + glyph * GlyphRows, colour);
}
