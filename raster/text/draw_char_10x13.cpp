// Stamps of the thin and bold 10 x 13 faces: one character by code, a string
// at a fixed 10-pixel advance, and any glyph of either face by group.
#include "raster/raster.h"
#include "raster/text/glyph_stamp.h"

namespace {

constexpr int Rows = 13;
constexpr int Columns = 10;
// Column 0 is bit 9 and column 9 is bit 0.
constexpr int TopBit = 9;

template <std::size_t Size>
const std::uint16_t* GlyphOf(const std::array<std::uint16_t, Size>& face, int code) {
    // The mask keeps a negative code inside the 256-entry map: -23 becomes 233. For 'A' the offset
    // is 43 * 13 = 559 words.
    return face.data() + CharGlyphMap[code & 0xFF] * Rows;
}

void Stamp10x13(RowTable rows, int x, int y, const std::uint16_t* glyph, int colour) {
    glyph_stamp::Stamp<std::uint16_t, Rows, Columns, TopBit, glyph_stamp::Down>(rows, x, y,
                                                                                glyph, colour);
}

}  // namespace

void DrawCharThin10x13(RowTable rows, int x, int y, int code, int foreground, int background,
                       bool opaque) {
    const std::uint16_t* glyph = GlyphOf(FontThin10x13, code);
    // Opaque drawing writes all 130 pixels of the box; otherwise pixels under clear bits keep what
    // the bitmap held.
    if (opaque) {
        glyph_stamp::StampOpaque<std::uint16_t, Rows, Columns, TopBit, glyph_stamp::Down>(
            rows, x, y, glyph, foreground, background);
    } else {
        Stamp10x13(rows, x, y, glyph, foreground);
    }
}

void DrawChar10x13(RowTable rows, int x, int y, int code, int colour) {
    Stamp10x13(rows, x, y, GlyphOf(Font10x13, code), colour);
}

// Characters run on along one row with no wrapping, a line break included: it draws glyph 0 like
// other unmapped codes.
void DrawText10x13(RowTable rows, const char* text, int x, int y, int colour) {
    for (int i = 0; text[i] != '\0'; ++i) {
        DrawChar10x13(rows, x + Columns * i, y, static_cast<unsigned char>(text[i]), colour);
    }
}

// Groups 0 to 3 are the thin face, 4 to 7 the bold one, and glyph counts from the group's start:
// group 6, glyph 2 is a bold 'C'. Neither is range-checked, so the caller must keep both within
// the tables.
void DrawGroupGlyph10x13(RowTable rows, int x, int y, int glyph, int group, int colour) {
    Stamp10x13(rows, x, y, GroupTable10x13[group] + glyph * Rows, colour);
}
