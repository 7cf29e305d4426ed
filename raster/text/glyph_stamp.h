// The one loop behind every glyph routine: a glyph's stored rows stamped into
// a bitmap, one row-table lookup per row and one store per written pixel.
#pragma once

#include "raster/raster.h"

namespace glyph_stamp {

// Where stored row r lands: upright glyphs go down from y (the box's top
// row), quarter-turned ones go up from y (the box's bottom row).
inline constexpr int Down = -1;
inline constexpr int Up = 1;

// Writes `colour` wherever a bit of the glyph is set; stored bit (topBit - c)
// is column x + c.
template <typename Word, int Rows, int Columns, int TopBit, int RowStep>
inline void Stamp(RowTable rows, int x, int y, const Word* glyph, int colour) {
    const auto ink = static_cast<std::uint8_t>(colour);
    for (int r = 0; r < Rows; ++r) {
        std::uint8_t* p = rows[y + RowStep * r] + x;
        const unsigned bits = glyph[r];
        for (int c = 0; c < Columns; ++c) {
            if (bits & (1u << (TopBit - c))) p[c] = ink;
        }
    }
}

// Writes every column of every row: the foreground where a bit is set, the
// background elsewhere.
template <typename Word, int Rows, int Columns, int TopBit, int RowStep>
inline void StampOpaque(RowTable rows, int x, int y, const Word* glyph, int foreground,
                        int background) {
    const auto ink = static_cast<std::uint8_t>(foreground);
    const auto paper = static_cast<std::uint8_t>(background);
    for (int r = 0; r < Rows; ++r) {
        std::uint8_t* p = rows[y + RowStep * r] + x;
        const unsigned bits = glyph[r];
        for (int c = 0; c < Columns; ++c) p[c] = (bits & (1u << (TopBit - c))) ? ink : paper;
    }
}

}  // namespace glyph_stamp
