// Reads the bit digits that the scope stamps under its trace.
#pragma once

#include "channel/channel.h"
#include "tests/support/test_bitmap.h"

// Reads the bit digit whose cell's top row is `top` at column 250: '0' or
// '1' when the ink in columns 250..258 is exactly that glyph, '?' otherwise;
// `colour` receives the ink's colour.
inline char ReadDigit(const TestBitmap& trace, int top, int* colour = nullptr) {
    static const char* const zero[] = {"...###..", "..#...#.", "..#...#.", "..#...#.", "..#.#.#.",
                                       "..#...#.", "..#...#.", "..#...#.", "...###.."};
    static const char* const one[] = {"....#...", "..###...", "....#...", "....#...", "....#...",
                                      "....#...", "....#...", "....#...", "..#####."};
    auto matches = [&](const char* const* glyph) {
        for (int r = 0; r < 9; ++r) {
            if (trace.At(250, top - r) == ColourWhite || trace.At(250, top - r) == ColourRed) {
                return false;
            }
            for (int c = 0; c < 8; ++c) {
                const std::uint8_t v = trace.At(251 + c, top - r);
                const bool ink = v == ColourWhite || v == ColourRed;
                if (ink != (glyph[r][c] == '#')) return false;
                if (ink && colour) *colour = v;
            }
        }
        return true;
    };
    return matches(zero) ? '0' : matches(one) ? '1' : '?';
}
