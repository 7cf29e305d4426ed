// The display component: an image control that owns several 8-bit bitmaps,
// one logical palette and one row table per bitmap, and a staging palette
// that the program fills entry by entry.
//
// Order of use for every bitmap that is drawn: fill entries of PaletteRGB,
// AssignPalette(i), ResizeBmp(i, width, height), draw through RowTables[i],
// then copy Bitmaps[i] onto the canvas. A palette or size change makes
// RowTables[i] stale until the next ResizeBmp(i, ...).
#pragma once

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "raster/raster.h"

#include <cstdint>
#include <string>

class TXImage3 : public TImage {
public:
    explicit TXImage3(TComponent* Owner);
    TXImage3(TComponent* Owner, int count);
    ~TXImage3() override;
    TXImage3(const TXImage3&) = delete;
    TXImage3& operator=(const TXImage3&) = delete;

    std::int32_t Count;           // number of bitmaps, fixed at construction
    std::string PaletteFileName;  // the palette file last chosen
    TBitmap** Bitmaps;            // Count bitmaps, 8 bits per pixel
    LOGPALETTE** LogPalettes;     // one logical palette per bitmap
    RowTable* RowTables;          // one row table per bitmap, row 0 at the bottom
    std::uint8_t PaletteRGB[1024];  // staging palette: red, green, blue, spare per entry

    // Sizes bitmap `index` to width rounded up to a multiple of 8 and height
    // rounded up to an even number, and rebuilds its row table.
    void ResizeBmp(int index, int width, int height);
    // Turns the 256 staged entries into bitmap `index`'s palette.
    void AssignPalette(int index);
    // Lets the user choose a palette file, proposing PaletteFileName (or
    // "color1.pal"), remembers the choice in PaletteFileName and stages the
    // file's bytes in PaletteRGB without applying them. A cancelled dialog
    // changes nothing; a file that cannot be read stages nothing.
    void LoadPalette();
    // Rotates the canvas's current font by `angle` tenths of a degree,
    // counter-clockwise, keeping all its other attributes.
    void SetFontAngle(TCanvas* canvas, int angle);
};

// Registers TXImage3 on the component page "Samples" of the design
// environment. The running program never calls it.
void Register();
