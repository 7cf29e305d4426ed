#include "channel/channel.h"

void DrawDataBits() { DrawDataBits(ScopeFrame); }
void PrecodeFrame() { PrecodeFrame(ScopeFrame); }
void SynthesizeWaveform() { SynthesizeWaveform(ScopeFrame, PulseTable, NoiseSigma, FrameFault); }
void SynthesizeFrame() { SynthesizeFrame(ScopeFrame, PulseTable, NoiseSigma, FrameFault); }

void DrawDataBits(ChannelFrame& frame) {
    for (int i = 0; i < FrameBits - 2; ++i) {
        frame.InputBits[i] = BitGenerator(frame.BitGeneratorState) & 1;
    }
}

void PrecodeFrame(ChannelFrame& frame) {
    std::int32_t(&input)[FrameBits] = frame.InputBits;
    std::int32_t(&precoded)[FrameBits] = frame.PrecodedBits;
    // The 1/(1 xor D^2) precoder starts every frame in the zero state.
    for (int i = 0; i < FrameBits - 2; ++i) {
        precoded[i] = i < 2 ? input[i] : input[i] ^ precoded[i - 2];
    }
    // The last two data bits drive the precoder back to zero, so the frame
    // played over and over is one continuous precoded sequence.
    input[62] = precoded[60];
    input[63] = precoded[61];
    precoded[62] = 0;
    precoded[63] = 0;
}

void SynthesizeWaveform(ChannelFrame& frame, std::span<const float, FrameSamples> pulses,
                        double noiseSigma, ChannelFault fault) {
    for (int n = 0; n < FrameSamples; ++n) {
        frame.NoiseSamples[n] =
            static_cast<float>(GaussianSample(frame.NoiseGeneratorState, 0.0, noiseSigma));
        frame.Waveform[n] = 0.0f;
    }
    if (fault == ChannelFault::Lorentzian) {
        SynthesizeLorentzianWaveform(frame, noiseSigma);
        return;
    }

    // Every precoded 1 adds one dipulse from its bit's first sample on,
    // wrapping around the end of the frame.
    for (int i = 0; i < FrameBits; ++i) {
        if (frame.PrecodedBits[i] != 1) continue;
        for (int j = 0; j < FrameSamples; ++j) {
            frame.Waveform[(SamplesPerBit * i + j) % FrameSamples] += pulses[j];
        }
    }

    AddFrameFault(frame, fault);

    for (int n = 0; n < FrameSamples; ++n) {
        frame.Waveform[n] = ClipSample(frame.Waveform[n] + frame.NoiseSamples[n]);
    }
}

void SynthesizeFrame(ChannelFrame& frame, std::span<const float, FrameSamples> pulses,
                     double noiseSigma, ChannelFault fault) {
    DrawDataBits(frame);
    PrecodeFrame(frame);
    SynthesizeWaveform(frame, pulses, noiseSigma, fault);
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
