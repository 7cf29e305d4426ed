// Graphics objects of the platform layer: palettes, 8-bit bitmaps, fonts and
// the canvas of an image control, on Qt's QImage.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Colours are 0xRRGGBB.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0xFF0000;
inline constexpr TColor clBlue = 0x0000FF;
inline constexpr TColor clWhite = 0xFFFFFF;

// ---------------------------------------------------------------------------
// Palettes

struct PALETTEENTRY {
    std::uint8_t peRed;
    std::uint8_t peGreen;
    std::uint8_t peBlue;
    std::uint8_t peFlags;
};

// A logical palette: version, entry count and 256 colour entries.
struct LOGPALETTE {
    std::uint16_t palVersion;
    std::uint16_t palNumEntries;
    PALETTEENTRY palPalEntry[256];
};
static_assert(sizeof(LOGPALETTE) == 1028);

// A platform palette object: the colours a bitmap's indices stand for.
struct PaletteObject {
    QList<QRgb> colours;  // always 256 entries
};
using HPALETTE = PaletteObject*;

// Makes a palette object from the first palNumEntries entries; the rest are
// black. The caller owns the result until it hands it to a bitmap.
HPALETTE CreatePalette(const LOGPALETTE* logPalette);

// ---------------------------------------------------------------------------
// Bitmaps

enum TPixelFormat { pf8bit };

// An 8-bit bitmap whose pixels are indices into its own palette. The rows lie
// bottom-up in one block, one width apart, so the row above a row starts
// width bytes further on. A bitmap sized to new dimensions is blank (every
// index 0); setting the size it already has keeps its pixels.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width);
    void SetHeight(int height);

    TPixelFormat PixelFormat() const { return pf8bit; }
    void SetPixelFormat(TPixelFormat) {}

    HPALETTE Palette() const { return palette_.get(); }
    // Takes the palette over and releases the one held before.
    void SetPalette(HPALETTE palette);

    // Start of a pixel row, rows counted from the top of the picture.
    std::uint8_t* ScanLine(int row);

private:
    void Reallocate(int width, int height);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::unique_ptr<PaletteObject> palette_;
};

// ---------------------------------------------------------------------------
// Fonts

inline constexpr std::uint8_t OUT_TT_ONLY_PRECIS = 7;

struct LOGFONTA {
    std::int32_t lfHeight;
    std::int32_t lfWidth;
    std::int32_t lfEscapement;   // tenths of a degree, counter-clockwise
    std::int32_t lfOrientation;  // tenths of a degree, counter-clockwise
    std::int32_t lfWeight;
    std::uint8_t lfItalic;
    std::uint8_t lfUnderline;
    std::uint8_t lfStrikeOut;
    std::uint8_t lfCharSet;
    std::uint8_t lfOutPrecision;
    std::uint8_t lfClipPrecision;
    std::uint8_t lfQuality;
    std::uint8_t lfPitchAndFamily;
    char lfFaceName[32];
};

// A platform font object: its logical description and the Qt font made from it.
struct FontObject {
    LOGFONTA description;
    QFont font;
};
using HFONT = FontObject*;

// Copies the font's logical description into `buffer` (at most `size`
// bytes); returns the number of bytes copied, 0 for no font.
int GetObjectA(HFONT font, int size, void* buffer);
// Makes a font object from a logical description; the caller owns it until
// it hands it to a TFont.
HFONT CreateFontIndirectA(const LOGFONTA* description);

class TFont {
public:
    TFont();
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    HFONT Handle() const { return handle_.get(); }
    // Takes the font over and releases the one held before.
    void SetHandle(HFONT font);

private:
    std::unique_ptr<FontObject> handle_;
};

// ---------------------------------------------------------------------------
// The canvas

enum TPenStyle { psSolid, psDash, psDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    TPenStyle Style = psSolid;
    TColor Color = clBlack;
};

struct TBrush {
    TBrushStyle Style = bsSolid;
    TColor Color = clWhite;
};

// Draws on a picture with a one-pixel pen. Coordinates grow right and down;
// pixels that fall outside the picture are left out. Like the pens of a
// classic desktop, lines leave out their end point and rectangles their right
// and bottom edges, and a dashed pen draws 18 pixels on and 6 off.
class TCanvas {
public:
    explicit TCanvas(QImage& picture) : picture_(picture) {}

    TPen Pen;
    TBrush Brush;
    TFont Font;
    std::function<void(const QRect& changed)> OnChange;  // after anything was drawn

    // Shows the bitmap with its top-left corner at (x, y), each pixel in the
    // colour its palette gives its index, the bitmap's row 0 lowest.
    void Draw(int x, int y, TBitmap* bitmap);
    void Rectangle(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint PenPos() const { return penPos_; }

private:
    void PenPixel(int x, int y, int& dashPhase);
    void Changed(const QRect& area);

    QImage& picture_;
    QPoint penPos_;
};
