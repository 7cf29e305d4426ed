#include "channel/channel.h"

#include <cstring>

namespace {

constexpr int MarkerColumn = 255;      // the sampled bit instant, after the scroll
constexpr int DigitColumn = 250;       // character cell of the bit digits
constexpr int SentDigitTop = 20;       // level with " Input" on the face
constexpr int DecidedDigitTop = 8;     // level with "Output"
constexpr int SampleDelay = 257;       // samples between the newest and the sampled one

// A stamp whose box reaches past the top or bottom of the trace (the marker
// of a sample at +158, the decided digit's cell, which reaches three rows
// below row 0) is drawn whole into this scratch picture and then copied into
// the trace where its rows fall inside, so nothing outside the bitmap is ever
// addressed. Static storage: a tick allocates nothing.
class ScratchStamp {
public:
    static constexpr int Width = 16;
    static constexpr int Height = 16;
    static constexpr int Margin = 4;  // scratch row of the trace row `bottom`

    // Clears the scratch picture; the caller then draws into Rows() with
    // trace row t at scratch row t - bottom + Margin, and columns as in the
    // trace less `left`.
    RowTable Begin(int left, int bottom) {
        left_ = left;
        bottom_ = bottom;
        std::memset(pixels_, 0, sizeof pixels_);
        for (int y = 0; y < Height; ++y) rows_[y] = pixels_[y];
        return rows_;
    }

    // Copies every drawn (non-zero) pixel into the trace rows that exist.
    void CopyInto(RowTable trace) const {
        for (int y = 0; y < Height; ++y) {
            const int row = bottom_ - Margin + y;
            if (row < 0 || row >= TraceHeight) continue;
            for (int x = 0; x < Width; ++x) {
                if (pixels_[y][x] != 0) trace[row][left_ + x] = pixels_[y][x];
            }
        }
    }

private:
    std::uint8_t pixels_[Height][Width];
    std::uint8_t* rows_[Height];
    int left_ = 0;
    int bottom_ = 0;
};

ScratchStamp scratch;

// The sampling marker: a 5 x 5 ring around a 3 x 3 centre on rows f + 158 to
// f + 162, centred on `column`.
void DrawMarker(RowTable trace, int column, int f) {
    const int row = f + TraceZeroRow;
    if (row - 2 >= 0 && row + 2 < TraceHeight) {
        DrawFilledRing2(trace, column, row, ColourWhite, ColourRed);
        return;
    }
    const int left = column - 8;
    RowTable rows = scratch.Begin(left, row);
    DrawFilledRing2(rows, column - left, ScratchStamp::Margin, ColourWhite, ColourRed);
    scratch.CopyInto(trace);
}

// A bit as the digit "0" or "1", transparent, its cell's top row on `top`.
void DrawDigit(RowTable trace, int top, int bit, int colour) {
    const int code = '0' + bit;
    if (top - 11 >= 0) {
        DrawChar8x12(trace, DigitColumn, top, code, colour, 0, false);
        return;
    }
    const int left = DigitColumn - 4;
    RowTable rows = scratch.Begin(left, top - 11);
    DrawChar8x12(rows, DigitColumn - left, ScratchStamp::Margin + 11, code, colour, 0, false);
    scratch.CopyInto(trace);
}

}  // namespace

Decision DecideSample(DecisionRule rule, int center, int f) {
    if (rule == DecisionRule::FixedThreshold) return {ThresholdDecision(f), 0};
    return SlideWindow(center, f);
}

bool AdvanceScope(RowTable trace) {
    ScrollRowsLeft2(trace, TraceHeight, TraceWidth);

    const int old = SampleCursor;
    for (int column = TraceWidth - 2; column < TraceWidth; ++column) {
        SampleCursor = (SampleCursor + 1) % FrameSamples;
        // The argument is at least 2, so truncation is the floor.
        PutPixel(trace, column, static_cast<int>(Waveform[SampleCursor] + TraceZeroRow),
                 ColourCyan);
    }
    PutPixel2(trace, TraceWidth - 2, TraceZeroRow, ColourGreen);

    // Once per bit period the two new samples are 16k and 16k + 1.
    const bool sampling = old % SamplesPerBit == SamplesPerBit - 1;
    if (sampling) {
        // Truncated toward zero; the sample is the bit instant now shown in
        // column 254, or a sampling phase later, and its marker moves with it.
        const int lag = SamplingLagSamples();
        const int f = static_cast<int>(
            Waveform[(SampleCursor + FrameSamples - SampleDelay + lag) % FrameSamples]);
        DrawMarker(trace, MarkerColumn + lag, f);
        const Decision decision = DecideSample(ScopeRule, WindowCenter, f);
        WindowCenter = decision.Center;
        BitCursor = (BitCursor + 1) % FrameBits;
        const int sent = InputBits[BitCursor];
        DrawDigit(trace, SentDigitTop, sent, ColourWhite);
        DrawDigit(trace, DecidedDigitTop, decision.Bit,
                  decision.Bit == sent ? ColourWhite : ColourRed);
    }

    // Dashes and gaps of eight columns, in the phase of bit 3 of the sample
    // index each column shows.
    if (SampleCursor & 8) {
        PutPixel2(trace, TraceWidth - 2, TraceZeroRow - WindowHalfWidth, ColourGreen);
        PutPixel2(trace, TraceWidth - 2, TraceZeroRow + WindowHalfWidth, ColourGreen);
    }
    return sampling;
}
