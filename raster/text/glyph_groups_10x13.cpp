// Group tables of the 13-row faces: digits, punctuation, capitals and small
// letters, each group's first glyph. The thin face's three raised signs
// follow its small letters, so they are glyphs 26 to 28 of that group.
#include "raster/raster.h"

namespace {

constexpr int Digits = 0;
constexpr int Punctuation = 10;
constexpr int Capitals = 43;
constexpr int SmallLetters = 69;

}  // namespace

// constinit: the pointers are fixed at build time, so no drawing can ever run
// before they are set, whatever the order of initialisation.
constinit const std::uint16_t* const GroupTable10x13[8] = {
    FontThin10x13.data() + Digits * 13,   FontThin10x13.data() + Punctuation * 13,
    FontThin10x13.data() + Capitals * 13, FontThin10x13.data() + SmallLetters * 13,
    Font10x13.data() + Digits * 13,       Font10x13.data() + Punctuation * 13,
    Font10x13.data() + Capitals * 13,     Font10x13.data() + SmallLetters * 13,
};

constinit const std::uint16_t* const GroupTableV13x9[4] = {
    FontV13x9.data() + Digits * 9,
    FontV13x9.data() + Punctuation * 9,
    FontV13x9.data() + Capitals * 9,
    FontV13x9.data() + SmallLetters * 9,
};
