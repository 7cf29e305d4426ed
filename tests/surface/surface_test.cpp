// The display component: bitmaps, row tables, palettes, registration.
#include "surface/Ximage3.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>
#include <memory>
#include <string>

namespace {

// GoogleTest builds a fresh fixture for each test, so a size, pixel or staged colour set in one
// test cannot reach the next.
class Surface : public testing::Test {
protected:
    QWidget owner;
    // The owner has to be declared before this member: members are initialised in declaration
    // order, and this initialiser passes the owner's address.
    TXImage3* xmg = new TXImage3(&owner);  // the owner destroys it
};

TEST_F(Surface, StartsWithThreeBlankBitmapsAndNothingStaged) {
    EXPECT_EQ(xmg->Count, 3);
    EXPECT_TRUE(xmg->PaletteFileName.empty());
    for (int i = 0; i < xmg->Count; ++i) {
        EXPECT_EQ(xmg->Bitmaps[i]->Width(), 0);
        EXPECT_EQ(xmg->Bitmaps[i]->Height(), 0);
        EXPECT_EQ(xmg->Bitmaps[i]->PixelFormat(), pf8bit);
        EXPECT_NE(xmg->Bitmaps[i]->Palette(), nullptr);
        EXPECT_EQ(xmg->LogPalettes[i]->palVersion, 0x300);
        EXPECT_EQ(xmg->LogPalettes[i]->palNumEntries, 256);
    }
    for (std::uint8_t b : xmg->PaletteRGB) ASSERT_EQ(b, 0);
}

TEST_F(Surface, CountingConstructorAndEarlyDestructionReleaseCleanly) {
    // With a null owner the unique_ptr alone deletes the component, so reset() below runs the
    // destructor at a known point.
    auto surface = std::make_unique<TXImage3>(nullptr, 5);
    EXPECT_EQ(surface->Count, 5);
    surface->ResizeBmp(4, 8, 2);
    surface.reset();  // placeholders and one real table: the sanitizer build checks the release
}

// A requested size and the size the bitmap should really get. Widths go up to a multiple of 8 and
// heights to a multiple of 2, so 601x401 becomes 608x402, 1x1 becomes 8x2, and zero stays zero.
struct ResizeCase {
    int width, height;
    int expectedWidth, expectedHeight;
};

class Resize : public Surface, public testing::WithParamInterface<ResizeCase> {};

TEST_P(Resize, RoundsUpAndBuildsABottomUpRowTable) {
    const ResizeCase c = GetParam();
    xmg->ResizeBmp(1, c.width, c.height);
    TBitmap* bmp = xmg->Bitmaps[1];
    ASSERT_EQ(bmp->Width(), c.expectedWidth);
    ASSERT_EQ(bmp->Height(), c.expectedHeight);
    RowTable rows = xmg->RowTables[1];
    for (int i = 0; i < c.expectedHeight; ++i) {
        // Entry i is the row i rows above the bottom, one pitch above entry i - 1.
        ASSERT_EQ(rows[i], bmp->ScanLine(c.expectedHeight - 1 - i)) << i;
        // The pitch has to equal the width, with no padding between rows: at width 608, entry 2
        // lies 1216 pixels after entry 0. For the 0x0 case the loops do not run, so the table is
        // not read.
        ASSERT_EQ(rows[i] - rows[0], static_cast<std::ptrdiff_t>(i) * c.expectedWidth) << i;
    }
    // A freshly sized bitmap is blank.
    for (int i = 0; i < c.expectedHeight; ++i) {
        for (int x = 0; x < c.expectedWidth; ++x) ASSERT_EQ(rows[i][x], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Surface, Resize,
                         testing::Values(ResizeCase{600, 400, 600, 400},
                                         ResizeCase{512, 320, 512, 320},
                                         ResizeCase{601, 401, 608, 402},
                                         ResizeCase{1, 1, 8, 2},
                                         ResizeCase{0, 0, 0, 0}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so two cases with the same requested
                             // size would clash.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(Surface, ResizingToTheSameSizeKeepsThePixels) {
    xmg->ResizeBmp(0, 600, 400);
    // PutPixel takes x before y, while the table is indexed row first: this pixel is read back
    // below as [399][599]. The two pixels sit in opposite corners, so a loss at either end of the
    // bitmap would show.
    PutPixel(xmg->RowTables[0], 599, 399, 15);
    PutPixel(xmg->RowTables[0], 0, 0, 14);
    xmg->ResizeBmp(0, 600, 400);
    EXPECT_EQ(xmg->RowTables[0][399][599], 15);
    EXPECT_EQ(xmg->RowTables[0][0][0], 14);
    EXPECT_EQ(xmg->RowTables[0][399] - xmg->RowTables[0][0], 399 * 600);
}

TEST_F(Surface, AResizeToANewSizeIsBlank) {
    xmg->ResizeBmp(0, 16, 4);
    // Pixel (3, 3) lies inside both the 16x4 and the 24x4 bitmap, so old contents carried over by
    // row and column would be caught by the loop below.
    PutPixel(xmg->RowTables[0], 3, 3, 9);
    xmg->ResizeBmp(0, 24, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 24; ++x) ASSERT_EQ(xmg->RowTables[0][y][x], 0);
    }
}

TEST_F(Surface, AssignPaletteCopiesStagedColoursWithFlagsZero) {
    // Colour i is staged in bytes 4i to 4i + 2 as red, green and blue, with byte 4i + 3 spare.
    // Entry 15 therefore starts at byte 60, and the 7 in byte 63 would turn up in peFlags if all
    // four bytes were copied.
    xmg->PaletteRGB[60] = 255;
    xmg->PaletteRGB[61] = 255;
    xmg->PaletteRGB[62] = 255;
    xmg->PaletteRGB[63] = 7;  // the spare byte is not used
    xmg->AssignPalette(2);
    const PALETTEENTRY white = xmg->LogPalettes[2]->palPalEntry[15];
    EXPECT_EQ(white.peRed, 255);
    EXPECT_EQ(white.peGreen, 255);
    EXPECT_EQ(white.peBlue, 255);
    EXPECT_EQ(white.peFlags, 0);
    EXPECT_EQ(xmg->LogPalettes[2]->palVersion, 0x300);
    EXPECT_EQ(xmg->LogPalettes[2]->palNumEntries, 256);
    EXPECT_EQ(xmg->Bitmaps[2]->Palette()->colours[15], qRgb(255, 255, 255));
    EXPECT_EQ(xmg->Bitmaps[2]->Palette()->colours[16], qRgb(0, 0, 0));  // never staged
    EXPECT_EQ(xmg->Bitmaps[1]->Palette()->colours[15], qRgb(0, 0, 0));  // other bitmaps keep theirs
}

TEST_F(Surface, TheCanvasShowsBitmapsThroughTheirOwnPalettesRowZeroLowest) {
    xmg->SetWidth(40);
    xmg->SetHeight(30);
    xmg->PaletteRGB[4 * 12] = 255;  // 12 = red
    xmg->PaletteRGB[4 * 14] = 255;  // 14 = yellow
    xmg->PaletteRGB[4 * 14 + 1] = 255;
    xmg->AssignPalette(0);
    // The palette is assigned before the resize, so the colours checked below also prove that
    // resizing keeps the bitmap's palette.
    xmg->ResizeBmp(0, 16, 10);
    PutPixel(xmg->RowTables[0], 0, 0, 12);  // bottom-left
    PutPixel(xmg->RowTables[0], 15, 9, 14);  // top-right
    xmg->Canvas()->Draw(5, 3, xmg->Bitmaps[0]);
    const QImage shown = xmg->grab().toImage();
    // Row 0 is the lowest: a bitmap 10 rows high drawn at y = 3 puts its row 0 on display row 12
    // and its row 9 on display row 3.
    EXPECT_EQ(shown.pixel(5, 3 + 9), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(5 + 15, 3), qRgb(255, 255, 0));
    EXPECT_EQ(shown.pixel(6, 3 + 9), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(4, 3), qRgb(255, 255, 255));  // outside the bitmap: the blank picture
}

TEST_F(Surface, SetFontAngleRotatesAndKeepsTheRest) {
    TCanvas* canvas = xmg->Canvas();
    LOGFONTA before;
    // GetObjectA returns the number of bytes it stored, so this confirms the whole structure was
    // filled before its fields serve as the reference.
    ASSERT_EQ(GetObjectA(canvas->Font.Handle(), sizeof before, &before), int(sizeof before));
    // Font angles are in tenths of a degree, so 900 is a quarter turn.
    xmg->SetFontAngle(canvas, 900);
    LOGFONTA after;
    GetObjectA(canvas->Font.Handle(), sizeof after, &after);
    EXPECT_EQ(after.lfEscapement, 900);
    EXPECT_EQ(after.lfOrientation, 900);
    EXPECT_EQ(after.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(after.lfHeight, before.lfHeight);
    EXPECT_EQ(after.lfWeight, before.lfWeight);
    EXPECT_STREQ(after.lfFaceName, before.lfFaceName);
}

TEST(Registration, RegisterPutsTheSurfaceOnTheSamplesPage) {
    Register();
    const auto& registered = RegisteredComponents();
    // A fatal check, because back() on an empty list is undefined. The newest entry is the one
    // examined, so earlier registrations do not matter.
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(registered.back().Page, "Samples");
    EXPECT_EQ(registered.back().Class.Name, "TXImage3");
    QWidget owner;
    auto* made = dynamic_cast<TXImage3*>(registered.back().Class.Create(&owner));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Count, 3);
}

}  // namespace
