// The character map shared by the five character faces.
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The faces' glyph order, written out character by character.
const std::string GlyphOrder =
    "0123456789"
    " !\"#$%&'()*+,-./"
    ":;<=>?@"
    "[\\]^_`"
    "{|}~"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz";

TEST(CharGlyphMap, PrintableCodesFollowTheGlyphOrderAndTheRestDrawZero) {
    ASSERT_EQ(GlyphOrder.size(), 95u);
    for (int code = 0; code < 256; ++code) {
        const std::size_t at = code >= 32 && code <= 126 ? GlyphOrder.find(char(code)) : 0;
        ASSERT_NE(at, std::string::npos) << code;
        EXPECT_EQ(CharGlyphMap[code], at) << "code " << code;
    }
}

}  // namespace
