#include "channel/channel.h"

void DrawDataBits() {
    for (int i = 0; i < FrameBits - 2; ++i) InputBits[i] = BitGenerator() & 1;
}

void PrecodeFrame() {
    // The 1/(1 xor D^2) precoder starts every frame in the zero state.
    for (int i = 0; i < FrameBits - 2; ++i) {
        PrecodedBits[i] = i < 2 ? InputBits[i] : InputBits[i] ^ PrecodedBits[i - 2];
    }
    // The last two data bits drive the precoder back to zero, so the frame
    // played over and over is one continuous precoded sequence.
    InputBits[62] = PrecodedBits[60];
    InputBits[63] = PrecodedBits[61];
    PrecodedBits[62] = 0;
    PrecodedBits[63] = 0;
}

void SynthesizeWaveform() {
    for (int n = 0; n < FrameSamples; ++n) {
        NoiseSamples[n] = static_cast<float>(GaussianSample(0.0, NoiseSigma));
        Waveform[n] = 0.0f;
    }
    if (FrameFault == ChannelFault::Lorentzian) {
        SynthesizeLorentzianWaveform();
        return;
    }

    // Every precoded 1 adds one dipulse from its bit's first sample on,
    // wrapping around the end of the frame.
    for (int i = 0; i < FrameBits; ++i) {
        if (PrecodedBits[i] != 1) continue;
        for (int j = 0; j < FrameSamples; ++j) {
            Waveform[(SamplesPerBit * i + j) % FrameSamples] += PulseTable[j];
        }
    }

    AddFrameFault();

    for (int n = 0; n < FrameSamples; ++n) {
        Waveform[n] = ClipSample(Waveform[n] + NoiseSamples[n]);
    }
}

void SynthesizeFrame() {
    DrawDataBits();
    PrecodeFrame();
    SynthesizeWaveform();
}

void DrawFrameTrace(RowTable trace) {
    ClearRows(trace, TraceHeight);
    for (int n = 0; n < TraceWidth; ++n) {
        // The argument is at least 2, so truncation is the floor.
        PutPixel(trace, n, static_cast<int>(Waveform[n] + TraceZeroRow), ColourCyan);
    }
    HLine(trace, 0, TraceZeroRow, TraceWidth - 1, ColourGreen);
    // Dashes where bit 3 of the column's sample index is set, the phase in
    // which each tick continues them at the right edge.
    std::uint16_t pattern = 0x00FF;
    PatternHLine(trace, 8, TraceZeroRow - 100, TraceWidth - 1, ColourGreen, pattern);
    pattern = 0x00FF;
    PatternHLine(trace, 8, TraceZeroRow + 100, TraceWidth - 1, ColourGreen, pattern);
}

void ResetScopeCursors() {
    SampleCursor = TraceWidth - 1;
    WindowCenter = 0;
    BitCursor = 47;
}

void BuildFrame(RowTable trace) {
    SynthesizeFrame();
    RestartFrame(trace);
}

void RestartFrame(RowTable trace) {
    DrawFrameTrace(trace);
    ResetScopeCursors();
}
