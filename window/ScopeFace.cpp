/*
 * Draws the static picture with fixed coordinates shared by the box, the ticks and the text, so
 * moving one means moving the others. Rows count upward: the box's top edge is at 388 and its
 * bottom edge at 40.
 */
#include "window/ScopeFace.h"

namespace {

constexpr int Yellow = 14;  // the frame
constexpr int White = 15;   // scale, ticks, labels, prompt

// Frame glyphs: pieces of a double-line box.
constexpr int TopLeft = 15, TopEdge = 16, TopRight = 17, LeftEdge = 18, RightEdge = 19,
              BottomLeft = 20, BottomEdge = 21, BottomRight = 22;

void DrawFrame(RowTable face) {
    DrawGlyph8x8(face, 60, 388, TopLeft, Yellow);
    DrawGlyph8x8(face, 572, 40, BottomRight, Yellow);
    DrawGlyph8x8(face, 60, 40, BottomLeft, Yellow);
    DrawGlyph8x8(face, 572, 388, TopRight, Yellow);
    // The 8-pixel tiles don't divide the width evenly: the last starts at 568 and overlaps the
    // corner at 572.
    for (int x = 64; x < 572; x += 8) {
        DrawGlyph8x8(face, x, 40, BottomEdge, Yellow);
        DrawGlyph8x8(face, x, 388, TopEdge, Yellow);
    }
    for (int y = 40; y < 388; y += 8) {
        DrawGlyph8x8(face, 60, y, LeftEdge, Yellow);
        DrawGlyph8x8(face, 572, y, RightEdge, Yellow);
    }
}

// 1.0 V per 100 rows; each long tick lies one row above the trace line it
// marks.
void DrawScale(RowTable face) {
    VLine(face, 56, 84, 334, White);
    // 25 rows are 0.25 V, so ticks run from -1.25 V at row 84 through 0 V at 209 to +1.25 V at
    // 334.
    for (int row = 84; row < 335; row += 25) HLine(face, 49, row, 55, White);
    for (int row = 84; row < 335; row += 5) HLine(face, 53, row, 55, White);
}

void DrawLabels(RowTable face) {
    // Each voltage label is placed 5 rows above its tick, as 314 is for the tick at 309.
    DrawText8x12(face, "+1.0v", 6, 314, White);
    DrawText8x12(face, "0.0v", 14, 214, White);
    DrawText8x12(face, "-1.0v", 6, 114, White);
    DrawText8x12(face, " Input", 8, 69, White);
    DrawText8x12(face, "Output", 8, 57, White);
    DrawText10x13(face, "Click display to start or stop simulation.", 90, 20, White);
}

}  // namespace

void DrawScopeFace(RowTable face) {
    DrawFrame(face);
    DrawScale(face);
    DrawLabels(face);
}
