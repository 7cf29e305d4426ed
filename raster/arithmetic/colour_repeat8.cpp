/*
 * Builds at compile time a table whose entry c holds the byte c eight times over, so that the
 * opaque stamps can copy two- and four-byte fills from it.
 */
#include "raster/raster.h"

#include <array>

namespace {

constexpr std::array<std::array<std::uint8_t, 8>, 256> BuildColourRepeat8() {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (int c = 0; c < 256; ++c) table[c].fill(static_cast<std::uint8_t>(c));
    return table;
}

}  // namespace

constexpr std::array<std::array<std::uint8_t, 8>, 256> ColourRepeat8 = BuildColourRepeat8();
static_assert(sizeof ColourRepeat8 == 256 * 8);
static_assert(ColourRepeat8[0][0] == 0 && ColourRepeat8[0x5A][7] == 0x5A &&
              ColourRepeat8[255][3] == 255);
