/*
 * Packs the thin face's pictures into 16-bit rows at compile time, column 0 in bit 9.
 */
#include "raster/raster.h"
#include "raster/text/glyph_art.h"
#include "raster/text/thin_face_pictures.h"

constexpr std::array<std::uint16_t, 98 * 13> FontThin10x13 =
    glyph_art::Upright<std::uint16_t, 98, 13, 10, 9>(thin_face::Pictures);
static_assert(sizeof(FontThin10x13) == 98 * 26, "98 glyphs of thirteen 16-bit rows");
