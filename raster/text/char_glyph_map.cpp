/*
 * Builds at compile time the table that turns a character code into a glyph number; the drawing
 * routines multiply that number by a face's rows per glyph to find the first row.
 */
#include "raster/raster.h"

#include <array>

namespace {

// Glyph number of each printable code, by the numbering shared by the five
// character faces; every other code draws glyph 0.
constexpr std::array<std::uint8_t, 256> BuildCharGlyphMap() {
    // Zero-filled, so a code outside the runs below shares glyph 0 with the digit '0'.
    std::array<std::uint8_t, 256> map{};
    auto run = [&map](int firstCode, int lastCode, int firstGlyph) {
        for (int code = firstCode; code <= lastCode; ++code) {
            // For 'C' in the capitals run this gives 43 + 67 - 65 = 45.
            map[code] = static_cast<std::uint8_t>(firstGlyph + code - firstCode);
        }
    };
    run('0', '9', 0);
    run(' ', '/', 10);
    run(':', '@', 26);
    run('[', '`', 33);
    run('{', '~', 39);
    run('A', 'Z', 43);
    run('a', 'z', 69);
    return map;
}

}  // namespace

constexpr std::array<std::uint8_t, 256> CharGlyphMap = BuildCharGlyphMap();
// Pins both ends of each run, since the group tables hard-code the starts 10, 43 and 69.
static_assert(CharGlyphMap['0'] == 0 && CharGlyphMap[' '] == 10 && CharGlyphMap['/'] == 25 &&
              CharGlyphMap[':'] == 26 && CharGlyphMap['@'] == 32 && CharGlyphMap['['] == 33 &&
              CharGlyphMap['`'] == 38 && CharGlyphMap['{'] == 39 && CharGlyphMap['~'] == 42 &&
              CharGlyphMap['A'] == 43 && CharGlyphMap['Z'] == 68 && CharGlyphMap['a'] == 69 &&
              CharGlyphMap['z'] == 94 && CharGlyphMap[127] == 0 && CharGlyphMap[255] == 0);
