/*
 * Packs the 8 x 12 pictures into one byte per row at compile time, column 0 in bit 7, and points
 * at each group's first glyph.
 */
#include "raster/raster.h"
#include "raster/text/font_8x12_art.h"
#include "raster/text/glyph_art.h"

constexpr std::array<std::uint8_t, 102 * 12> Font8x12 =
    glyph_art::Upright<std::uint8_t, font_8x12_art::Glyphs, font_8x12_art::Rows, 8, 7>(
        font_8x12_art::Pictures);
static_assert(sizeof(Font8x12) == 1224);

// These starts must match CharGlyphMap's runs; the markers follow its last glyph, 94.
constexpr const std::uint8_t* GroupTable8x12[5] = {
    Font8x12.data() + 0 * 12,   // digits
    Font8x12.data() + 10 * 12,  // space and punctuation
    Font8x12.data() + 43 * 12,  // capitals
    Font8x12.data() + 69 * 12,  // small letters
    Font8x12.data() + 95 * 12,  // plot markers
};
