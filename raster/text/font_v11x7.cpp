#include "raster/raster.h"
#include "raster/text/font_8x12_art.h"
#include "raster/text/glyph_art.h"

#include <cstddef>

namespace {

// The quarter-turned face is the 8 x 12 face's first 95 glyphs seen through a
// 7 x 11 window: columns 1-7 and rows 1-11. Only the underscore's leftmost
// pixel and the vertical bar's lowest one fall outside; both still read as
// themselves without them.
constexpr int Glyphs = 95;
constexpr int Height = 11;
constexpr int Width = 7;

consteval std::array<const char*, std::size_t{Glyphs} * Height> Window() {
    std::array<const char*, std::size_t{Glyphs} * Height> rows{};
    for (int g = 0; g < Glyphs; ++g) {
        for (int r = 0; r < Height; ++r) {
            rows[std::size_t(g) * Height + r] =
                font_8x12_art::Pictures[std::size_t(g) * font_8x12_art::Rows + r] + 1;
        }
    }
    return rows;
}

// Checks that the window loses no more than those two pixels, so that a
// change to the 8 x 12 pictures cannot quietly clip a character here.
consteval bool WindowLosesOnlyTheExpectedPixels() {
    constexpr int Underscore = 37;
    constexpr int VerticalBar = 40;
    constexpr int LastRow = font_8x12_art::Rows - 1;
    for (int g = 0; g < Glyphs; ++g) {
        for (int r = 0; r <= LastRow; ++r) {
            const char* row = font_8x12_art::Pictures[std::size_t(g) * font_8x12_art::Rows + r];
            for (int c = 0; c < 8; ++c) {
                if (row[c] != '#' || (c != 0 && r != LastRow)) continue;
                const bool underscoreEnd = g == Underscore && c == 0 && r != LastRow;
                const bool barFoot = g == VerticalBar && r == LastRow && c == 4;
                if (!underscoreEnd && !barFoot) return false;
            }
        }
    }
    return true;
}
static_assert(WindowLosesOnlyTheExpectedPixels());

}  // namespace

constexpr std::array<std::uint16_t, 95 * 7> FontV11x7 =
    glyph_art::QuarterTurned<Glyphs, Height, Width, 15>(Window());
static_assert(sizeof(FontV11x7) == 1330);

constexpr const std::uint16_t* GroupTableV11x7[4] = {
    FontV11x7.data() + 0 * 7,   // digits
    FontV11x7.data() + 10 * 7,  // space and punctuation
    FontV11x7.data() + 43 * 7,  // capitals
    FontV11x7.data() + 69 * 7,  // small letters
};
