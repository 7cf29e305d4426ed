// The canvas: bitmaps shown through their palettes, and the pen's exact
// pixels of rectangles and lines.
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <string>

namespace {

// The picture as ASCII art: '.' for the background, 'W' white, 'B' blue, '?' other.
std::string Picture(const QImage& image) {
    // Gives one line of text per row, so the fixture's 10 x 7 picture becomes 77 characters and a
    // failed comparison prints both pictures to look at.
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            out += p == 0 ? '.' : p == 0xFFFFFF ? 'W' : p == 0x0000FF ? 'B' : '?';
        }
        out += '\n';
    }
    return out;
}

class Canvas : public testing::Test {
protected:
    Canvas() { picture.fill(Qt::black); }
    QImage picture{10, 7, QImage::Format_RGB32};
    TCanvas canvas{picture};
};

TEST_F(Canvas, RectangleOutlineLeavesOutTheRightAndBottomEdges) {
    canvas.Brush.Style = bsClear;
    canvas.Pen.Color = clWhite;
    // The right and bottom coordinates are exclusive: columns 1 to 5 and rows 1 to 4 take the
    // outline, column 6 and row 5 nothing.
    canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Picture(picture), "..........\n"
                                ".WWWWW....\n"
                                ".W...W....\n"
                                ".W...W....\n"
                                ".WWWWW....\n"
                                "..........\n"
                                "..........\n");
}

TEST_F(Canvas, SolidBrushFillsTheInsideAndClearBrushLeavesIt) {
    canvas.Pen.Color = clBlue;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(0, 0, 5, 4);
    EXPECT_EQ(Picture(picture).substr(0, 44), "BBBBB.....\n"
                                              "BWWWB.....\n"
                                              "BWWWB.....\n"
                                              "BBBBB.....\n");
}

TEST_F(Canvas, LinesLeaveOutTheirEndPoint) {
    canvas.Pen.Color = clWhite;
    canvas.MoveTo(2, 1);
    canvas.LineTo(7, 1);
    canvas.MoveTo(8, 6);
    // Drawn upwards, this paints rows 6 to 3: the point left out is the one the line ends at, not
    // the one with the larger coordinate.
    canvas.LineTo(8, 2);
    EXPECT_EQ(Picture(picture), "..........\n"
                                "..WWWWW...\n"
                                "..........\n"
                                "........W.\n"
                                "........W.\n"
                                "........W.\n"
                                "........W.\n");
    EXPECT_EQ(canvas.PenPos(), QPoint(8, 2));
}

TEST(CanvasDash, DashedPenDrawsEighteenOnSixOffFromEachMoveTo) {
    QImage picture(1, 60, QImage::Format_RGB32);
    picture.fill(Qt::black);
    TCanvas canvas(picture);
    canvas.Pen.Color = clWhite;
    canvas.Pen.Style = psDash;
    canvas.MoveTo(0, 0);
    canvas.LineTo(0, 51);
    for (int y = 0; y < 60; ++y) {
        // A period is 24 pixels: 0 to 17 on, 18 to 23 off, 24 to 41 on, 42 to 47 off. The third
        // dash stops at 50, as the line leaves out its end at 51.
        const bool on = y < 51 && y % 24 < 18;
        EXPECT_EQ(picture.pixel(0, y) & 0xFFFFFF, on ? 0xFFFFFFu : 0u) << y;
    }
}

// Runs of eight equal indices take a shortcut through the palette; the
// bitmap mixes such runs with pixels that change at every step, in rows
// whose width leaves a ragged end, and lies inside the picture, across its
// top-left corner and across its right edge.
TEST(CanvasDraw, ShowsEveryPixelInItsPaletteColour) {
    LOGPALETTE logPalette{0x300, 256, {}};
    for (int i = 0; i < 256; ++i) {
        // The cast wraps the blue at 256: index 40 gives red 40, green 215 and blue 280 - 256 =
        // 24. Red alone differs for each index, so a wrong index cannot pass for the right one.
        logPalette.palPalEntry[i] = {static_cast<std::uint8_t>(i),
                                     static_cast<std::uint8_t>(255 - i),
                                     static_cast<std::uint8_t>(i * 7), 0};
    }
    TBitmap bitmap;
    bitmap.SetWidth(29);
    bitmap.SetHeight(6);
    bitmap.SetPalette(CreatePalette(&logPalette));
    for (int row = 0; row < 6; ++row) {
        for (int x = 0; x < 29; ++x) {
            // In row 0 the pixels 0 to 7 and the ragged end 24 to 28 change at every step, while 8
            // to 23 hold one index. Adding the row shifts this by a block from row to row.
            const bool run = (x / 8 + row) % 3 != 0;
            bitmap.ScanLine(row)[x] = static_cast<std::uint8_t>(run ? 40 * row : x * 37 + row);
        }
    }
    // No palette entry has this colour (red 1 comes with green 254), so a pixel drawn outside the
    // bitmap shows.
    const QRgb untouched = qRgb(1, 2, 3);
    // The last place runs past the bottom too: it would fill rows 3 to 8 of a picture that ends at
    // row 7.
    for (const QPoint at : {QPoint(3, 1), QPoint(-5, -2), QPoint(20, 3)}) {
        SCOPED_TRACE("at " + std::to_string(at.x()) + ", " + std::to_string(at.y()));
        QImage picture(40, 8, QImage::Format_RGB32);
        picture.fill(untouched);
        TCanvas canvas(picture);
        canvas.Draw(at.x(), at.y(), &bitmap);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int bx = x - at.x();
                const int by = y - at.y();
                const bool inside = bx >= 0 && bx < 29 && by >= 0 && by < 6;
                // The test of inside has to come first, as by and bx are negative or past the
                // bitmap's end elsewhere.
                const QRgb expected =
                    inside ? bitmap.Palette()->colours[bitmap.ScanLine(by)[bx]] : untouched;
                ASSERT_EQ(picture.pixel(x, y), expected) << "x " << x << ", y " << y;
            }
        }
    }
}

TEST(CanvasDraw, ABitmapWithoutAPaletteShowsBlack) {
    TBitmap bitmap;
    bitmap.SetWidth(12);
    bitmap.SetHeight(2);
    // An index other than 0, so that black here cannot come from the index itself.
    bitmap.ScanLine(0)[3] = 200;
    QImage picture(14, 3, QImage::Format_RGB32);
    picture.fill(Qt::white);
    TCanvas canvas(picture);
    canvas.Draw(1, 1, &bitmap);
    EXPECT_EQ(Picture(picture), "WWWWWWWWWWWWWW\n"
                                "W............W\n"
                                "W............W\n");
}

TEST(CanvasClip, DrawingPastTheEdgesIsLeftOut) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    TCanvas canvas(picture);
    canvas.Pen.Color = clWhite;
    canvas.Brush.Style = bsClear;
    // Only the bottom edge, at row 1, falls on the picture; the other three lie at -3 and 9. Row 0
    // is the inside, which the clear brush leaves black.
    canvas.Rectangle(-3, -3, 10, 2);
    canvas.MoveTo(-5, 3);
    canvas.LineTo(20, 3);
    EXPECT_EQ(Picture(picture), "....\n"
                                "WWWW\n"
                                "....\n"
                                "WWWW\n");
}

}  // namespace
