/*
 * Holds palettes, 8-bit bitmaps and fonts, and draws on a 32-bit picture through a canvas. Bitmap
 * pixels are palette indices that become colours only when Draw copies them, so a palette set
 * later affects later draws and not what the picture already shows. Lines and rectangle borders go
 * through one clipped pixel routine that also keeps the dash pattern. Each drawing operation ends
 * by reporting the area it covered, so that the picture's owner can repaint it.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Palettes

HPALETTE CreatePalette(const LOGPALETTE* logPalette) {
    // There are 256 entries whatever the caller supplies, so every 8-bit pixel is a valid index;
    // entries not supplied stay black and those past 256 are ignored.
    auto* palette = new PaletteObject{QList<QRgb>(256, qRgb(0, 0, 0))};
    const int count = std::min<int>(logPalette->palNumEntries, 256);
    for (int i = 0; i < count; ++i) {
        const PALETTEENTRY& e = logPalette->palPalEntry[i];
        palette->colours[i] = qRgb(e.peRed, e.peGreen, e.peBlue);
    }
    return palette;
}

// ---------------------------------------------------------------------------
// Bitmaps

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) {
    if (width != width_) Reallocate(width, height_);
}

void TBitmap::SetHeight(int height) {
    if (height != height_) Reallocate(width_, height);
}

// The new pixels are all index 0: a change of size discards the old picture and makes earlier
// ScanLine pointers invalid. A negative size counts as 0.
void TBitmap::Reallocate(int width, int height) {
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(std::max(width, 0)) *
                                    static_cast<std::size_t>(std::max(height, 0)));
    pixels_.swap(blank);
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

// The bitmap takes ownership of the palette and releases the one it held.
void TBitmap::SetPalette(HPALETTE palette) { palette_.reset(palette); }

std::uint8_t* TBitmap::ScanLine(int row) {
    // Rows are stored bottom-up without padding: in a bitmap 200 rows high, row 0 starts at 199 *
    // width_ and row 199 at 0. The row is not checked.
    return pixels_.data() + static_cast<std::size_t>(height_ - 1 - row) * width_;
}

// ---------------------------------------------------------------------------
// Fonts

int GetObjectA(HFONT font, int size, void* buffer) {
    if (font == nullptr || buffer == nullptr || size <= 0) return 0;
    // A smaller buffer gets only the leading bytes of the description; the result is the number
    // copied.
    const int n = std::min<int>(size, sizeof(LOGFONTA));
    std::memcpy(buffer, &font->description, static_cast<std::size_t>(n));
    return n;
}

HFONT CreateFontIndirectA(const LOGFONTA* description) {
    auto* object = new FontObject{*description, QFont()};
    // The caller may have filled the whole array, and setFamily reads up to a terminator.
    object->description.lfFaceName[sizeof object->description.lfFaceName - 1] = '\0';
    QFont& f = object->font;
    if (object->description.lfFaceName[0] != '\0') f.setFamily(object->description.lfFaceName);
    // The sign of the height is dropped, so -11 and 11 both give 11 pixels; 0 keeps Qt's default
    // size.
    if (description->lfHeight != 0) f.setPixelSize(std::abs(description->lfHeight));
    // Rounds the weight down to a multiple of ten: 455 becomes 450.
    if (description->lfWeight != 0) f.setWeight(QFont::Weight(description->lfWeight / 10 * 10));
    f.setItalic(description->lfItalic != 0);
    f.setUnderline(description->lfUnderline != 0);
    f.setStrikeOut(description->lfStrikeOut != 0);
    return object;
}

TFont::TFont() {
    LOGFONTA description{};
    description.lfHeight = -11;
    description.lfWeight = 400;
    std::strncpy(description.lfFaceName, "Sans Serif", sizeof description.lfFaceName - 1);
    handle_.reset(CreateFontIndirectA(&description));
}

TFont::~TFont() = default;

void TFont::SetHandle(HFONT font) { handle_.reset(font); }

// ---------------------------------------------------------------------------
// The canvas

namespace {

// The low 24 bits are taken as red, green, blue from the top down, and the alpha byte is forced to
// opaque.
QRgb ToRgb(TColor colour) { return 0xFF000000u | (colour & 0xFFFFFFu); }

// A dashed one-pixel pen: 18 pixels on, then 6 off.
constexpr int DashOn = 18;
constexpr int DashPeriod = 24;

// Each of the n indices at src becomes its palette colour at dst. Most of a
// picture on this display is long stretches of one colour (the scope's black
// background above all): a group of eight equal indices takes one look-up
// and eight stores that the compiler turns into vector stores, where a
// look-up for every pixel cannot be vectorised without gathers.
void ExpandRow(const std::uint8_t* src, QRgb* dst, int n, const QRgb* colours) {
    constexpr std::uint64_t EveryByte = 0x0101010101010101u;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t group;
        std::memcpy(&group, src + i, sizeof group);
        // The multiplication repeats the lowest byte in all eight: 0x05 gives 0x0505050505050505,
        // which equals the group only if its eight indices are the same.
        if (group == (group & 0xFF) * EveryByte) {
            const QRgb colour = colours[src[i]];
            for (int k = 0; k < 8; ++k) dst[i + k] = colour;
        } else {
            for (int k = 0; k < 8; ++k) dst[i + k] = colours[src[i + k]];
        }
    }
    // The remainder after the last full group: for n = 20, the last four pixels.
    for (; i < n; ++i) dst[i] = colours[src[i]];
}

}  // namespace

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
    const QRgb* colours = bitmap->Palette() ? bitmap->Palette()->colours.constData() : nullptr;
    const int left = std::max(x, 0);
    const int right = std::min(x + bitmap->Width(), picture_.width());
    const int top = std::max(y, 0);
    const int bottom = std::min(y + bitmap->Height(), picture_.height());
    for (int py = top; py < bottom; ++py) {
        // Skips the columns cut off at the left: with x = -10, left is 0 and copying starts at the
        // bitmap's column 10.
        const std::uint8_t* src = bitmap->ScanLine(py - y) + (left - x);
        auto* dst = reinterpret_cast<QRgb*>(picture_.scanLine(py)) + left;
        if (colours) {
            ExpandRow(src, dst, right - left, colours);
        } else {
            std::fill(dst, dst + std::max(right - left, 0), qRgb(0, 0, 0));
        }
    }
    Changed(QRect(x, y, bitmap->Width(), bitmap->Height()));
}

void TCanvas::PenPixel(int x, int y, int& dashPhase) {
    const bool on = Pen.Style == psSolid || (Pen.Style == psDash && dashPhase < DashOn) ||
                    (Pen.Style == psDot && dashPhase % 2 == 0);
    // The phase advances for gaps and for pixels off the picture too, so clipping does not shift
    // the dashes.
    dashPhase = (dashPhase + 1) % DashPeriod;
    if (!on || x < 0 || y < 0 || x >= picture_.width() || y >= picture_.height()) return;
    reinterpret_cast<QRgb*>(picture_.scanLine(y))[x] = ToRgb(Pen.Color);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The right and bottom edges are exclusive: (0, 0, 10, 5) covers columns 0 to 9 and rows 0 to
    // 4. The fill leaves out the one-pixel border, which stays untouched under a clear pen.
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    if (Brush.Style == bsSolid) {
        const QRgb fill = ToRgb(Brush.Color);
        for (int y = std::max(y1 + 1, 0); y < std::min(y2 - 1, picture_.height()); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture_.scanLine(y));
            for (int x = std::max(x1 + 1, 0); x < std::min(x2 - 1, picture_.width()); ++x) {
                row[x] = fill;
            }
        }
    }
    if (Pen.Style != psClear) {
        // One phase runs clockwise round the border, so dashes continue across corners. Each side
        // starts past the corner just drawn: a 10 by 5 rectangle takes 10 + 4 + 9 + 3 = 26 pixels.
        int phase = 0;
        for (int x = x1; x < x2; ++x) PenPixel(x, y1, phase);
        for (int y = y1 + 1; y < y2; ++y) PenPixel(x2 - 1, y, phase);
        for (int x = x2 - 2; x >= x1; --x) PenPixel(x, y2 - 1, phase);
        for (int y = y2 - 2; y > y1; --y) PenPixel(x1, y, phase);
    }
    Changed(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

void TCanvas::MoveTo(int x, int y) { penPos_ = QPoint(x, y); }

void TCanvas::LineTo(int x, int y) {
    // Bresenham from the pen position toward (x, y), leaving out (x, y) itself.
    const QPoint from = penPos_;
    int cx = from.x(), cy = from.y();
    const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
    int error = dx + dy;
    int phase = 0;
    if (Pen.Style != psClear) {
        // From (0, 0) to (3, 1) the error starts at 2 and the pixels are (0, 0), (1, 0) and (2,
        // 1). A line of zero length draws nothing.
        while (cx != x || cy != y) {
            PenPixel(cx, cy, phase);
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                cx += sx;
            }
            if (e2 <= dx) {
                error += dx;
                cy += sy;
            }
        }
    }
    // The pen moves even when it is clear, so the next LineTo continues from here, with its dashes
    // starting anew.
    penPos_ = QPoint(x, y);
    Changed(QRect(from, penPos_).normalized());
}

void TCanvas::Changed(const QRect& area) {
    if (OnChange) OnChange(area);
}
