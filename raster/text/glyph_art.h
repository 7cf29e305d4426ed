// Turns glyph pictures into stored glyph rows at compile time, so that the
// glyph sets live in the source as pictures a person can read and edit.
//
// A picture is a list of strings, one per row of the character as it reads
// (top row first), '#' for ink and '.' for none, every row exactly as wide
// as the face. A malformed picture does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glyph_art {

consteval std::size_t Length(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

consteval bool Ink(char c) {
    if (c == '#') return true;
    if (c != '.') throw "a glyph picture holds only '#' and '.'";
    return false;
}

// Upright glyphs: picture row r becomes stored row r; picture column c
// becomes bit (topBit - c).
template <typename Word, int Count, int Rows, int Columns, int TopBit>
consteval std::array<Word, std::size_t{Count} * Rows> Upright(
    const std::array<const char*, std::size_t{Count} * Rows>& picture) {
    std::array<Word, std::size_t{Count} * Rows> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (Length(picture[i]) != Columns) throw "a glyph row has the wrong width";
        for (int c = 0; c < Columns; ++c) {
            if (Ink(picture[i][c])) out[i] = static_cast<Word>(out[i] | (1u << (TopBit - c)));
        }
    }
    return out;
}

// Quarter-turned glyphs: the upright picture (Height rows of Width columns)
// is turned counter-clockwise, so the character's top lies toward the first
// column and its left side on the first stored row. Picture row r, column c
// becomes bit (topBit - r) of stored row c.
template <int Count, int Height, int Width, int TopBit>
consteval std::array<std::uint16_t, std::size_t{Count} * Width> QuarterTurned(
    const std::array<const char*, std::size_t{Count} * Height>& picture) {
    std::array<std::uint16_t, std::size_t{Count} * Width> out{};
    for (int g = 0; g < Count; ++g) {
        for (int r = 0; r < Height; ++r) {
            const char* row = picture[std::size_t(g) * Height + r];
            if (Length(row) != Width) throw "a glyph row has the wrong width";
            for (int c = 0; c < Width; ++c) {
                if (!Ink(row[c])) continue;
                std::uint16_t& word = out[std::size_t(g) * Width + c];
                word = static_cast<std::uint16_t>(word | (1u << (TopBit - r)));
            }
        }
    }
    return out;
}

}  // namespace glyph_art
