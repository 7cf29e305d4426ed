// The canvas's pen: exact pixels of rectangles and lines.
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

namespace {

// The picture as ASCII art: '.' for the background, 'W' white, 'B' blue, '?' other.
std::string Picture(const QImage& image) {
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, which reads as 0xFF in an RGB32 image, leaving the
            // 24-bit colour to compare.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            out += p == 0 ? '.' : p == 0xFFFFFF ? 'W' : p == 0x0000FF ? 'B' : '?';
        }
        out += '\n';
    }
    return out;
}

class Canvas : public testing::Test {
protected:
    // QImage leaves new pixels uninitialised, so without this fill the background would not
    // reliably read as '.'.
    Canvas() { picture.fill(Qt::black); }
    QImage picture{10, 7, QImage::Format_RGB32};
    // Built from picture, which must therefore stay declared above it: members are initialised in
    // the order of their declaration.
    TCanvas canvas{picture};
};

TEST_F(Canvas, RectangleOutlineLeavesOutTheRightAndBottomEdges) {
    canvas.Brush.Style = bsClear;
    canvas.Pen.Color = clWhite;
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
    // Four rows of ten pixels and a newline make 44 characters; the three rows below are not
    // compared.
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
    canvas.LineTo(8, 2);
    EXPECT_EQ(Picture(picture), "..........\n"
                                "..WWWWW...\n"
                                "..........\n"
                                "........W.\n"
                                "........W.\n"
                                "........W.\n"
                                "........W.\n");
    // The pen stands on the end point although that pixel was not painted, so a further LineTo
    // would start from there.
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
        // The line covers two whole periods of 24 pixels, 0 to 47, and the first three pixels of a
        // third dash, 48 to 50.
        const bool on = y < 51 && y % 24 < 18;
        EXPECT_EQ(picture.pixel(0, y) & 0xFFFFFF, on ? 0xFFFFFFu : 0u) << y;
    }
}

TEST(CanvasClip, DrawingPastTheEdgesIsLeftOut) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    TCanvas canvas(picture);
    canvas.Pen.Color = clWhite;
    canvas.Brush.Style = bsClear;
    // With its left, top and right edges off the picture, only the bottom edge shows, at row 2 - 1
    // = 1.
    canvas.Rectangle(-3, -3, 10, 2);
    canvas.MoveTo(-5, 3);
    // Both ends lie outside, yet the four columns between them must still be painted.
    canvas.LineTo(20, 3);
    EXPECT_EQ(Picture(picture), "....\n"
                                "WWWW\n"
                                "....\n"
                                "WWWW\n");
}

}  // namespace
