/*
 * Manages a set of 8-bit bitmaps together with the palettes and row pointers needed to draw into
 * them directly. The constructor allocates all three arrays and the destructor frees them.
 * AssignPalette carries the shared PaletteRGB bytes into one bitmap, while ResizeBmp renews the
 * pointers into its pixels.
 */
#include "surface/Ximage3.h"

#include <cstring>

namespace {

constexpr int PlaceholderRows = 8;

}  // namespace

TXImage3::TXImage3(TComponent* Owner) : TXImage3(Owner, 3) {}

TXImage3::TXImage3(TComponent* Owner, int count)
    : TImage(Owner), Count(count), PaletteFileName(), PaletteRGB{} {
    Bitmaps = new TBitmap*[Count];
    LogPalettes = new LOGPALETTE*[Count];
    RowTables = new RowTable[Count];
    for (int i = 0; i < Count; ++i) {
        Bitmaps[i] = new TBitmap;
        Bitmaps[i]->SetPixelFormat(pf8bit);
        // Until the first ResizeBmp the row table is a placeholder that must
        // not be drawn through.
        RowTables[i] = new std::uint8_t*[PlaceholderRows]{};
        // The colours stay black until the first AssignPalette.
        LogPalettes[i] = new LOGPALETTE{};
        // 0x300 is the version number Windows expects in a logical palette.
        LogPalettes[i]->palVersion = 0x300;
        LogPalettes[i]->palNumEntries = 256;
        Bitmaps[i]->SetPalette(CreatePalette(LogPalettes[i]));
    }
}

TXImage3::~TXImage3() {
    for (int i = 0; i < Count; ++i) {
        delete Bitmaps[i];
        Bitmaps[i] = nullptr;
        delete[] RowTables[i];
        RowTables[i] = nullptr;
        delete LogPalettes[i];
        LogPalettes[i] = nullptr;
    }
    delete[] Bitmaps;
    Bitmaps = nullptr;
    delete[] LogPalettes;
    LogPalettes = nullptr;
    delete[] RowTables;
    RowTables = nullptr;
}

void TXImage3::ResizeBmp(int index, int width, int height) {
    TBitmap* bitmap = Bitmaps[index];
    // Adding 7 and clearing the low three bits rounds up: 13 becomes 16, and 16 stays 16. The
    // height goes the same way to even, 5 to 6.
    bitmap->SetWidth((width + 7) & ~7);
    bitmap->SetHeight((height + 1) & ~1);
    delete[] RowTables[index];
    RowTables[index] = nullptr;
    // Read back after rounding, so the table covers the added row too.
    const int rows = bitmap->Height();
    auto* table = new std::uint8_t*[rows];
    for (int i = 0; i < rows; ++i) table[i] = bitmap->ScanLine(rows - 1 - i);
    RowTables[index] = table;
}

void TXImage3::AssignPalette(int index) {
    LOGPALETTE* logPalette = LogPalettes[index];
    for (int i = 0; i < 256; ++i) {
        // Entry 2 takes bytes 8, 9 and 10; the spare byte 11 is ignored and the flags are 0.
        logPalette->palPalEntry[i] = {PaletteRGB[4 * i], PaletteRGB[4 * i + 1],
                                      PaletteRGB[4 * i + 2], 0};
    }
    Bitmaps[index]->SetPalette(CreatePalette(logPalette));
}

void TXImage3::SetFontAngle(TCanvas* canvas, int angle) {
    LOGFONTA description;
    // Fetches the current font's description first, so that the fields not set below carry over.
    GetObjectA(canvas->Font.Handle(), sizeof description, &description);
    description.lfEscapement = angle;
    description.lfOrientation = angle;
    // Restricts the choice to TrueType fonts, which can be drawn at an angle.
    description.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    canvas->Font.SetHandle(CreateFontIndirectA(&description));
}

void Register() {
    RegisterComponents("Samples", {TComponentClass{"TXImage3", [](TComponent* Owner) {
                                                       return new TXImage3(Owner);
                                                   }}});
}
