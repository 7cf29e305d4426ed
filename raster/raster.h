// The raster library: stateless routines that draw straight into 8-bit
// palette bitmaps through their row tables.
//
// Conventions shared by every routine:
// - A row table holds one start address per pixel row. Row 0 is the bottom
//   row of the picture and row numbers grow upward. The pitch is entry 1 minus
//   entry 0; rows lie one pitch apart in one block, so routines step between
//   rows by adding or subtracting the pitch.
// - x is a byte offset within a row (one byte is one pixel); y is a row
//   number. Both are 32-bit integers.
// - A colour (and likewise an amount, step, floor, ceiling or key) is a
//   palette index passed in a 32-bit argument of which only the low byte
//   counts.
// - Nothing clips and nothing checks: the caller keeps every touched pixel
//   inside the bitmap. Nothing allocates, and nothing keeps state between
//   calls except what the caller passes by reference (pattern words).
#pragma once

#include <cstdint>

using RowTable = std::uint8_t* const*;

// ---------------------------------------------------------------------------
// Pixels, spans, lines and clears
// ---------------------------------------------------------------------------

// Fixed stamps.
void PutPixel(RowTable rows, int x, int y, int colour);
void PutPixel2(RowTable rows, int x, int y, int colour);     // (x, y), (x+1, y)
void PutPixel3(RowTable rows, int x, int y, int colour);     // (x, y) to (x+2, y)
void PutPixel4(RowTable rows, int x, int y, int colour);     // (x, y) to (x+3, y)
void PutBlock1x2(RowTable rows, int x, int y, int colour);   // (x, y), (x, y+1)
void PutBlock2x2(RowTable rows, int x, int y, int colour);   // columns x..x+1, rows y..y+1
void PutPlus3x3(RowTable rows, int x, int y, int colour);    // plus sign centred on (x, y)
void PutBlock3x3(RowTable rows, int x, int y, int colour);   // block centred on (x, y)

// Lines. Ends may come in either order and both are drawn. Note the argument
// order: the horizontal lines take x1, row, x2; the vertical ones take the
// column, then the two rows.
void HLine(RowTable rows, int x1, int y, int x2, int colour);
void VLine(RowTable rows, int x, int y1, int y2, int colour);

// Pattern lines: for each pixel, from the left (bottom) end whichever order
// the ends came in, the caller's word is rotated right by one and the bit
// rotated out decides whether the pixel is set. The word is stored back, so
// a following call continues the dash phase.
void PatternHLine(RowTable rows, int x1, int y, int x2, int colour, std::uint16_t& pattern);
void PatternVLine(RowTable rows, int x, int y1, int y2, int colour, std::uint16_t& pattern);

// Colour ramp from colour1 at x1 to colour2 at x2 in 8.8 fixed point, always
// computed from the end with the smaller colour index. Equal ends draw
// nothing.
void GradientHLine(RowTable rows, int x1, int y, int x2, int colour1, int colour2);

// Bands of rows, treating rows 0 upward as one block from entry 0, written
// in 4-byte units (a byte count that is not a multiple of 4 is rounded down).
void ClearRows(RowTable rows, int rowCount);
void ClearRowRange(RowTable rows, int firstRow, int rowCount);
void FillBuffer(RowTable rows, int width, int height, int colour);  // ignores the pitch
void ScrollRowsUp1(RowTable rows, int rowCount);  // row k+1 := row k; row 0 kept

// ---------------------------------------------------------------------------
// Bitmap fonts and text
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Rings, circles and markers
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Whole-buffer pixel operations
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Pixel arithmetic, stamps and point lists
// ---------------------------------------------------------------------------
