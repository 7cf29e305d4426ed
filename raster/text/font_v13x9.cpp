// The quarter-turned 13 x 9 face is the thin face turned counter-clockwise:
// the thin face's pictures without their blank first column are nine columns
// wide, and their thirteen rows become the turned glyph's thirteen columns.
#include "raster/raster.h"
#include "raster/text/glyph_art.h"
#include "raster/text/thin_face_pictures.h"

namespace {

consteval std::array<const char*, 95 * 13> WithoutFirstColumn(
    const std::array<const char*, 98 * 13>& pictures) {
    std::array<const char*, 95 * 13> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (pictures[i][0] != '.') throw "a thin glyph inks its first column";
        out[i] = pictures[i] + 1;
    }
    return out;
}

}  // namespace

constexpr std::array<std::uint16_t, 95 * 9> FontV13x9 =
    glyph_art::QuarterTurned<95, 13, 9, 15>(WithoutFirstColumn(thin_face::Pictures));
static_assert(sizeof(FontV13x9) == 95 * 18, "95 glyphs of nine 16-bit rows");
