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

#include <array>
#include <cstddef>
#include <cstdint>

using RowTable = std::uint8_t* const*;

// The distance in bytes from the start of one row to the start of the row
// above it.
inline std::ptrdiff_t Pitch(RowTable rows) { return rows[1] - rows[0]; }

// One point of a point list: x, then y.
struct PointXY {
    std::int32_t x;
    std::int32_t y;
};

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

// Glyph sets, each glyph's rows back to back in glyph-number order. The five
// character faces share one numbering: 0-9 the digits, 10-25 space and codes
// 33-47, 26-32 codes 58-64, 33-38 codes 91-96, 39-42 codes 123-126, 43-68 the
// capitals, 69-94 the small letters; Font8x12 adds seven plot markers (95-101)
// and FontThin10x13 three raised signs (95-97).
//
// Upright sets: y is the top row of the glyph box, rows go down from it.
// Quarter-turned sets (the character lies turned counter-clockwise, its top
// toward column x): y is the bottom row of the box, rows go up from it.
extern const std::array<std::uint8_t, 102 * 12> Font8x12;       // bit 7 at x+1 .. bit 0 at x+8
extern const std::array<std::uint16_t, 95 * 7> FontV11x7;       // bit 15 at x .. bit 5 at x+10
extern const std::array<std::uint16_t, 98 * 13> FontThin10x13;  // bit 9 at x .. bit 0 at x+9
extern const std::array<std::uint16_t, 95 * 13> Font10x13;      // bit 9 at x .. bit 0 at x+9
extern const std::array<std::uint16_t, 95 * 9> FontV13x9;       // bit 15 at x .. bit 3 at x+12
extern const std::array<std::uint8_t, 40 * 8> BoxGlyphs8x8;     // bit 7 at x .. bit 0 at x+7

// Glyph number of every character code; codes without a glyph map to 0, the
// digit zero.
extern const std::array<std::uint8_t, 256> CharGlyphMap;

// The first glyph of each group (digits, punctuation, capitals, small
// letters, and for Font8x12 the plot markers). GroupTable10x13 holds the
// thin face's four groups, then the bold face's.
extern const std::uint8_t* const GroupTable8x12[5];
extern const std::uint16_t* const GroupTableV11x7[4];
extern const std::uint16_t* const GroupTable10x13[8];
extern const std::uint16_t* const GroupTableV13x9[4];

// Character stamps. Opaque mode writes the background wherever a glyph bit is
// clear: DrawChar8x12's cell is 9 columns wide (x to x+8, column x always
// background), DrawCharThin10x13's is its 10 x 13 box.
void DrawChar8x12(RowTable rows, int x, int y, int code, int foreground, int background,
                  bool opaque);
void DrawCharThin10x13(RowTable rows, int x, int y, int code, int foreground, int background,
                       bool opaque);
void DrawChar10x13(RowTable rows, int x, int y, int code, int colour);
void DrawCharV11x7(RowTable rows, int x, int y, int code, int colour);
void DrawCharV13x9(RowTable rows, int x, int y, int code, int colour);

// Zero-terminated strings, transparent, advancing 7 and 10 columns a character.
void DrawText8x12(RowTable rows, const char* text, int x, int y, int colour);
void DrawText10x13(RowTable rows, const char* text, int x, int y, int colour);

// Glyphs by group and number within the group, transparent.
void DrawGroupGlyph8x12(RowTable rows, int x, int y, int glyph, int group, int colour);
void DrawGroupGlyph10x13(RowTable rows, int x, int y, int glyph, int group, int colour);
void DrawGroupGlyphV11x7(RowTable rows, int x, int y, int glyph, int group, int colour);
void DrawGroupGlyphV13x9(RowTable rows, int x, int y, int glyph, int group, int colour);

// Frame glyphs 0-39 by number, transparent.
void DrawGlyph8x8(RowTable rows, int x, int y, int glyph, int colour);

// ---------------------------------------------------------------------------
// Rings, circles and markers
// ---------------------------------------------------------------------------

// Midpoint circles of radius r >= 1 around (x, y).
void DrawCircle(RowTable rows, int x, int y, int r, int colour);
void XorCircle(RowTable rows, int x, int y, int r, int colour);  // each pixel toggled once
void FillDisc(RowTable rows, int x, int y, int r, int colour);
void DrawFilledCircle(RowTable rows, int x, int y, int r, int outlineColour, int fillColour);

// Fixed ring markers. The 3 x 3 ones are centred on (x-1, y-1); the 4 x 4
// ones put (x, y) at the lower left of their central 2 x 2; the others are
// centred on (x, y). Corners of a marker's box are left untouched.
void DrawRing1(RowTable rows, int x, int y, int colour);
void DrawFilledRing1(RowTable rows, int x, int y, int colour, int fillColour);
void DrawRing4x4(RowTable rows, int x, int y, int colour);
void DrawFilledRing4x4(RowTable rows, int x, int y, int colour, int fillColour);
void DrawRing2(RowTable rows, int x, int y, int colour);
void DrawFilledRing2(RowTable rows, int x, int y, int colour, int fillColour);
void DrawRing3(RowTable rows, int x, int y, int colour);
void DrawFilledRing3(RowTable rows, int x, int y, int colour, int fillColour);
void DrawRing4(RowTable rows, int x, int y, int colour);

// Point lists of the midpoint circle, as offsets from its centre with y
// growing upward. The caller supplies room: 2r points (1 for r = 0) for the
// arc, 4n - 3 for the circle, 2r + 1 in each edge array.
void BuildArcPoints(int r, PointXY* arc, std::int32_t& count);
void BuildCirclePoints(const PointXY* arc, PointXY* circle, int n);
void BuildCircleEdges(const PointXY* arc, PointXY* left, PointXY* right, int n,
                      std::int32_t& count);

// ---------------------------------------------------------------------------
// Whole-buffer pixel operations
// ---------------------------------------------------------------------------

// Per-pixel operations over rows x pitch bytes from row 0 taken as one block,
// eight at a time, saturating at 0 and 255; a ragged end of fewer than eight
// bytes is left alone.
void FadeUp1(RowTable rows, int rowCount);
void FadeDown1(RowTable rows, int rowCount);
void FadeUpBy(RowTable rows, int rowCount, int step);
void FadeDownBy(RowTable rows, int rowCount, int step);
// A ceiling or limit of 128 or more exempts the pixels above it.
void FadeUpToCeiling(RowTable rows, int rowCount, int step, int ceiling);
void FadeDownExceptAbove(RowTable rows, int rowCount, int step, int limit);
void DoublePixels(RowTable rows, int rowCount);
void HalvePixels(RowTable rows, int rowCount);
void FadeRamps8(RowTable rows, int rowCount);
void FadeRamps16(RowTable rows, int rowCount);
void FadeRamps32(RowTable rows, int rowCount);
void FadeRamps32Block(std::uint8_t* pixels);  // eight pixels
void PaintNonZero(RowTable rows, int rowCount, int colour);

// Operations between two bitmaps. Note the argument orders: the first row
// table's pitch, times the rows, is the number of bytes covered.
void CopyRows(RowTable destination, RowTable source, int rowCount);
void CopyRowsKeyed(RowTable destination, RowTable source, int rowCount, int key);
void StencilNonZero(RowTable source, RowTable destination, int rowCount, int colour);
void MoveRows(RowTable source, RowTable destination, int rowCount);
// Writes destination rows 0 to 2 rowCount - 1 and reads row 2 rowCount, which
// the top odd row is averaged with: the destination needs that spare row.
void Zoom2x(RowTable source, RowTable destination, int rowCount);

// Row scrolls and rotations: row k starts rowLength bytes after row k - 1,
// and only each row's whole 8-byte groups move.
void ScrollRowsLeft1(RowTable rows, int rowCount, int rowLength);
void ScrollRowsLeft2(RowTable rows, int rowCount, int rowLength);
void ScrollRowsRight1(RowTable rows, int rowCount, int rowLength);
void ScrollRowsRight2(RowTable rows, int rowCount, int rowLength);
void RotateRowsLeft1(RowTable rows, int rowCount, int rowLength);
void RotateRowsLeft2(RowTable rows, int rowCount, int rowLength);
void RotateRowsRight1(RowTable rows, int rowCount, int rowLength);
void RotateRowsRight2(RowTable rows, int rowCount, int rowLength);
void ScrollStreamLeft1(RowTable rows, int rowCount, int rowLength);  // the rows as one row

// Eight pixels x..x+7 on every row from highRow down to lowRow.
void BrightenStrip8(RowTable rows, int x, int lowRow, int highRow, int value);
void BrightenStrip8Double(RowTable rows, int x, int lowRow, int highRow, int value);

// ---------------------------------------------------------------------------
// Pixel arithmetic, stamps and point lists
// ---------------------------------------------------------------------------

// Single pixels, clamped to 0..255 instead of wrapping. NegPixel gives
// 256 - p modulo 256; MapPixel gives table[p]; HalvePixel gives p / 2 rounded
// down but not below the floor; DoublePixel gives 2p but not above the
// ceiling, also when 2p passes 255.
std::uint32_t GetPixel(RowTable rows, int x, int y);
void IncPixel(RowTable rows, int x, int y);
void DecPixel(RowTable rows, int x, int y);
void AddPixel(RowTable rows, int x, int y, int v);
void SubPixel(RowTable rows, int x, int y, int v);
void XorPixel(RowTable rows, int x, int y, int v);
void NegPixel(RowTable rows, int x, int y);
void MapPixel(RowTable rows, int x, int y, const std::uint8_t* table);
void HalvePixel(RowTable rows, int x, int y, int floor);
void DoublePixel(RowTable rows, int x, int y, int ceiling);

// Clamped additive stamps. AddPlus3x3 and AddGlow3x3 are centred on (x, y),
// like PutPlus3x3 and PutBlock3x3; the glow adds v at the centre, v / 2 at the
// four edge neighbours and v / 4 at the four corners (rounded down).
// AddVBar4 covers columns x..x+3 on every row from y2 down to y1; with y2
// below y1 it touches row y2 alone.
void AddBlock2x2(RowTable rows, int x, int y, int v);  // columns x..x+1, rows y..y+1
void AddPlus3x3(RowTable rows, int x, int y, int v);
void AddGlow3x3(RowTable rows, int x, int y, int v);
void AddVBar4(RowTable rows, int x, int y1, int y2, int v);

// Opaque stamps with their lower left corner at (x, y), extending right and up.
// Entry c holds the byte c eight times.
extern const std::array<std::array<std::uint8_t, 8>, 256> ColourRepeat8;
void PutBlock4x4(RowTable rows, int x, int y, int colour);
void PutDisc4x4(RowTable rows, int x, int y, int colour);  // the 4 x 4 block less its corners
void PutDisc5x5(RowTable rows, int x, int y, int colour);  // the 5 x 5 block less its corners
void PutBlock6x6(RowTable rows, int x, int y, int colour);
void PutDisc6x6(RowTable rows, int x, int y, int colour);  // rows of 2, 4, 6, 6, 4, 2 pixels

// Point lists. A reference list holds the addresses of its records.
struct ColouredPoint {
    std::int32_t x;
    std::int32_t y;
    std::int32_t colour;  // low byte
};
struct RowColumn {  // the record of PatternPoints: the row first
    std::int32_t row;
    std::int32_t column;
};

// Pixel (x + i, series[i]) for every i.
void PlotSeries(RowTable rows, const std::int32_t* series, int x, int n, int colour);

// Last reference to first: where records share a pixel, the first one's
// colour stays.
void PlotPointRefs(RowTable rows, const PointXY* const* refs, int n, int colour);
void PlotColouredPointRefs(RowTable rows, const ColouredPoint* const* refs, int n);

// Dashed paths, first point to last. Each point takes the next bit of the
// caller's pattern word (rotated right, the bit rotated out decides). A
// diagonal step (x and y both change) adds 27146 / 65536 (sqrt 2 - 1) to the
// caller's accumulator; each carry skips one more pattern bit, so a bit
// stands for about one pixel of path length. The word and the accumulator are
// stored back; a following call continues the phase (a step between the last
// point of one call and the first of the next is not seen by either).
// The Step variant uses up a clear bit only when adding `step` to the
// accumulator carries, stretching each gap bit over about 65536 / step points.
void PatternPointRefs(RowTable rows, const PointXY* const* refs, int n, int colour,
                      std::uint16_t& pattern, std::uint16_t& accumulator);
void PatternPointRefsStep(RowTable rows, const PointXY* const* refs, int n, int colour,
                          std::uint16_t& pattern, std::uint16_t& accumulator,
                          std::uint16_t step);

// Last record to first, one pattern bit per record, no diagonal allowance.
void PatternPoints(RowTable rows, const RowColumn* points, int n, int colour,
                   std::uint16_t& pattern);

// Length in pixels of the path through n >= 2 points, each diagonal step
// counted as sqrt 2, rounded to nearest: (n - 1) + (32768 + 27146 d) / 65536
// rounded down, for d diagonal steps. A step is diagonal when the low 16 bits
// of both coordinates change. The two names give the same result.
std::int32_t PathLength(const PointXY* const* refs, int n);
std::int32_t PathLength2(const PointXY* const* refs, int n);

// Clamped steps on one pixel per sample, walked from the last sample to the
// first. The samples read as a series, like PlotSeries: sample i changes
// pixel (x + i, samples[i]).
void IncSamples(RowTable rows, const std::uint16_t* samples, int x, int n);
void DecSamples(RowTable rows, const std::uint16_t* samples, int x, int n);
void AddSamples(RowTable rows, const std::uint16_t* samples, int x, int n, int v);
void SubSamples(RowTable rows, const std::uint16_t* samples, int x, int n, int v);
