// Draws every glyph set of the raster library into one PNG: each glyph in its
// box, labelled with its number and character, and beside each set some text
// or a frame built from it, so that the faces can be judged by eye. All of it,
// labels included, is drawn by the library's own routines into an 8-bit
// bitmap laid out as the display's bitmaps are; Qt only writes the file.
//
//   glyph_sheet <output.png> [scale]     (scale 1 to 8, default 3)
#include "raster/raster.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Palette indices of the sheet.
constexpr int Paper = 0;
constexpr int Box = 1;
constexpr int Label = 2;
constexpr int Heading = 3;
constexpr int Ink = 4;

const QList<QRgb> SheetColours = {qRgb(0, 0, 0), qRgb(44, 48, 72), qRgb(150, 150, 150),
                                  qRgb(255, 255, 0), qRgb(255, 255, 255)};

// The code that draws each of glyphs 0-94 of a character face.
int CodeOf(int glyph) {
    for (int code = 32; code < 127; ++code) {
        if (CharGlyphMap[code] == glyph) return code;
    }
    return 0;
}

using DrawGlyph = void (*)(RowTable rows, int x, int y, int glyph, int colour);
using DrawSample = void (*)(RowTable rows, int left, int top, int width, int height);

// Text to set in a face, one line per entry.
// clang-format off
const char* const SampleLines[] = {
    "Sliding Window PR4 Detector",
    "The quick brown fox jumps",
    "over the lazy dog.",
    "JACKDAWS LOVE MY BIG SPHINX",
    "0123456789 +1.0V -0.5 v",
    "(x+1)*[y-2]/{z} <a>=b?",
    "!\"#$%&'@\\^_`|~ ,.:;",
    "snr_db = 24; Click to start",
};
// clang-format on

// The bitmap with its row table, rows bottom-up as on the display. Layout is
// worked out in rows counted from the top, as a person reads the sheet; Y()
// turns those into the library's row numbers.
class Sheet {
public:
    Sheet(int width, int height)
        : width_(width), height_(height), pixels_(std::size_t(width) * height, Paper) {
        for (int y = 0; y < height; ++y) rows_.push_back(pixels_.data() + std::size_t(y) * width);
    }
    RowTable Rows() const { return rows_.data(); }
    int Y(int top) const { return height_ - 1 - top; }

    void FillBox(int left, int top, int width, int height, int colour) {
        for (int t = top; t < top + height; ++t)
            HLine(Rows(), left, Y(t), left + width - 1, colour);
    }

    QImage Enlarged(int scale) const {
        QImage image(width_ * scale, height_ * scale, QImage::Format_Indexed8);
        image.setColorTable(SheetColours);
        for (int i = 0; i < image.height(); ++i) {
            const std::uint8_t* row = rows_[Y(i / scale)];
            std::uint8_t* out = image.scanLine(i);
            for (int j = 0; j < image.width(); ++j) out[j] = row[j / scale];
        }
        return image;
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t*> rows_;
};

// The sample lines broken at spaces into pieces of at most `perLine`
// characters (a longer word is cut).
std::vector<std::string> SampleText(int perLine) {
    std::vector<std::string> out;
    for (const char* text : SampleLines) {
        std::string rest(text);
        while (int(rest.size()) > perLine) {
            std::size_t cut = rest.rfind(' ', perLine);
            if (cut == std::string::npos || cut == 0) cut = perLine;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
        }
        out.push_back(rest);
    }
    return out;
}

// Upright text, one face character at a time, `Advance` columns apart and
// `LineHeight` rows between lines; DrawChar takes the glyph box's top row.
template <void (*DrawChar)(RowTable, int, int, int, int), int Advance, int LineHeight>
void UprightSample(RowTable rows, int left, int top, int width, int height) {
    const std::vector<std::string> lines = SampleText(width / Advance);
    for (std::size_t line = 0; line < lines.size() && int(line + 1) * LineHeight <= height;
         ++line) {
        for (std::size_t i = 0; i < lines[line].size(); ++i) {
            DrawChar(rows, left + Advance * int(i), top - LineHeight * int(line),
                     static_cast<unsigned char>(lines[line][i]), Ink);
        }
    }
}

// Quarter-turned text reads upward: each line is a column, its characters
// `Advance` rows apart from the bottom of the panel; DrawChar takes the glyph
// box's bottom row.
template <void (*DrawChar)(RowTable, int, int, int, int), int Advance, int ColumnWidth>
void TurnedSample(RowTable rows, int left, int top, int width, int height) {
    const int bottom = top - height + 1;
    const std::vector<std::string> lines = SampleText(height / Advance);
    for (std::size_t line = 0; line < lines.size() && int(line + 1) * ColumnWidth <= width;
         ++line) {
        for (std::size_t i = 0; i < lines[line].size(); ++i) {
            DrawChar(rows, left + ColumnWidth * int(line), bottom + Advance * int(i),
                     static_cast<unsigned char>(lines[line][i]), Ink);
        }
    }
}

// Four small frames built from the pieces: all double, all single, double
// with single inner lines and single with double inner lines, so that every
// piece shows whether it meets its neighbours. -1 leaves a cell empty.
void FrameSample(RowTable rows, int left, int top, int, int) {
    struct Frame {
        int columns;
        int pieces[4][6];
    };
    // clang-format off
    const Frame frames[] = {
        {6, {{15, 16, 23, 16, 16, 17}, {18, 38, 29, 39, -1, 19},
             {24, 28, 27, 28, 28, 26}, {20, 21, 25, 21, 21, 22}}},
        {6, {{0, 1, 8, 1, 1, 2}, {3, -1, 13, -1, -1, 4},
             {9, 12, 14, 12, 12, 11}, {5, 6, 10, 6, 6, 7}}},
        {5, {{15, 16, 30, 16, 17}, {18, -1, 13, -1, 19},
             {31, 12, 14, 12, 33}, {20, 21, 32, 21, 22}}},
        {5, {{0, 1, 34, 1, 2}, {3, -1, 29, -1, 4},
             {35, 28, 27, 28, 37}, {5, 6, 36, 6, 7}}},
    };
    // clang-format on
    for (const Frame& frame : frames) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < frame.columns; ++c) {
                const int piece = frame.pieces[r][c];
                if (piece >= 0) DrawGlyph8x8(rows, left + 8 * c, top - 8 * r, piece, Ink);
            }
        }
        left += 8 * frame.columns + 8;
    }
}

struct GlyphSet {
    const char* title;
    int count;
    int width;  // glyph box as drawn
    int height;
    int boxLeft;      // the box's first column, counted from the x passed to `draw`
    bool turned;      // `draw` takes the box's bottom row rather than its top row
    bool characters;  // glyphs 0-94 stand for the printable codes
    DrawGlyph draw;
    DrawSample sample;
};

void Char8x12(RowTable rows, int x, int y, int code, int colour) {
    DrawChar8x12(rows, x, y, code, colour, Paper, false);
}

void CharThin10x13(RowTable rows, int x, int y, int code, int colour) {
    DrawCharThin10x13(rows, x, y, code, colour, Paper, false);
}

const GlyphSet Sets[] = {
    {"Font8x12: 95 characters and 7 plot markers, 8 x 12", 102, 8, 12, 1, false, true,
     [](RowTable rows, int x, int y, int glyph, int colour) {
         if (glyph < 95) {
             Char8x12(rows, x, y, CodeOf(glyph), colour);
         } else {
             DrawGroupGlyph8x12(rows, x, y, glyph - 95, 4, colour);
         }
     },
     UprightSample<Char8x12, 7, 13>},
    {"FontV11x7: 95 characters turned, 11 x 7", 95, 11, 7, 0, true, true,
     [](RowTable rows, int x, int y, int glyph, int colour) {
         DrawCharV11x7(rows, x, y, CodeOf(glyph), colour);
     },
     TurnedSample<DrawCharV11x7, 7, 13>},
    {"FontThin10x13: 95 characters and 3 raised signs, 10 x 13", 98, 10, 13, 0, false, true,
     [](RowTable rows, int x, int y, int glyph, int colour) {
         if (glyph < 95) {
             CharThin10x13(rows, x, y, CodeOf(glyph), colour);
         } else {
             DrawGroupGlyph10x13(rows, x, y, glyph - 95 + 26, 3, colour);  // after "z"
         }
     },
     UprightSample<CharThin10x13, 10, 15>},
    {"Font10x13: 95 characters, bold, 10 x 13", 95, 10, 13, 0, false, true,
     [](RowTable rows, int x, int y, int glyph, int colour) {
         DrawChar10x13(rows, x, y, CodeOf(glyph), colour);
     },
     UprightSample<DrawChar10x13, 10, 15>},
    {"FontV13x9: 95 characters turned, 13 x 9", 95, 13, 9, 0, true, true,
     [](RowTable rows, int x, int y, int glyph, int colour) {
         DrawCharV13x9(rows, x, y, CodeOf(glyph), colour);
     },
     TurnedSample<DrawCharV13x9, 9, 15>},
    {"BoxGlyphs8x8: 40 frame pieces, 8 x 8", 40, 8, 8, 0, false, false, DrawGlyph8x8, FrameSample},
};

// Sheet layout, in pixels before enlarging.
constexpr int Margin = 8;
constexpr int GridColumns = 16;
constexpr int CellWidth = 36;
constexpr int LabelHeight = 12;
constexpr int LabelGap = 2;
constexpr int CellGap = 6;
constexpr int TitleHeight = 18;
constexpr int SectionGap = 10;
constexpr int SampleLeft = Margin + GridColumns * CellWidth + 16;
constexpr int SampleWidth = 300;
constexpr int SheetWidth = (SampleLeft + SampleWidth + Margin + 7) / 8 * 8;

int GridRows(const GlyphSet& set) {
    return (set.count + GridColumns - 1) / GridColumns;
}
int CellHeight(const GlyphSet& set) {
    return LabelHeight + LabelGap + set.height + CellGap;
}
int GridHeight(const GlyphSet& set) {
    return std::max(GridRows(set) * CellHeight(set), 8 * 13);
}
int SectionHeight(const GlyphSet& set) {
    return TitleHeight + GridHeight(set) + SectionGap;
}

void DrawSet(Sheet& sheet, const GlyphSet& set, int top) {
    DrawText8x12(sheet.Rows(), set.title, Margin - 1, sheet.Y(top), Heading);
    const int gridTop = top + TitleHeight;
    for (int glyph = 0; glyph < set.count; ++glyph) {
        const int left = Margin + (glyph % GridColumns) * CellWidth;
        const int labelTop = gridTop + (glyph / GridColumns) * CellHeight(set);
        const std::string number = std::to_string(glyph);
        DrawText8x12(sheet.Rows(), number.c_str(), left - 1, sheet.Y(labelTop), Label);
        const int code = set.characters && glyph < 95 ? CodeOf(glyph) : 0;
        if (code != 0)
            Char8x12(sheet.Rows(), left + 7 * int(number.size()) + 2, sheet.Y(labelTop), code,
                     Heading);

        const int boxTop = labelTop + LabelHeight + LabelGap;
        sheet.FillBox(left, boxTop, set.width, set.height, Box);
        const int y = set.turned ? sheet.Y(boxTop + set.height - 1) : sheet.Y(boxTop);
        set.draw(sheet.Rows(), left - set.boxLeft, y, glyph, Ink);
    }
    set.sample(sheet.Rows(), SampleLeft, sheet.Y(gridTop), SampleWidth, GridHeight(set));
}

}  // namespace

int main(int argc, char** argv) {
    const int scale = argc > 2 ? std::atoi(argv[2]) : 3;
    if (argc < 2 || argc > 3 || scale < 1 || scale > 8) {
        std::fprintf(stderr, "usage: %s <output.png> [scale 1-8]\n", argv[0]);
        return 2;
    }
    int height = 2 * Margin;
    for (const GlyphSet& set : Sets) height += SectionHeight(set);
    height += height % 2;

    Sheet sheet(SheetWidth, height);
    int top = Margin;
    for (const GlyphSet& set : Sets) {
        DrawSet(sheet, set, top);
        top += SectionHeight(set);
    }
    if (!sheet.Enlarged(scale).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
