#include "channel/channel.h"
#include "channel/equaliser.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// The scope's Lorentzian channel: density 2, where PR4 fits the pulse best,
// through an 11-tap equaliser designed for the noise of the SNR menu.
constexpr double ScopeDensity = 2;
constexpr int ScopeEqualiserTaps = 11;

// The readback of one precoded 1 through the engine's default front end (the
// ideal low-pass), g(t + 1/2) - g(t - 1/2), sampled 16 times a
// bit as the dipulse table is: entry j at t = (j - 512) / 16 bit periods from
// the bit's instant. It reaches as far as the error-rate engine's readback,
// ReadbackReach bits and the half bit between two instants, so that the
// two agree at the bit instants. Built on first use, once for every thread.
struct DibitTable {
    float Entries[FrameSamples] = {};

    DibitTable() {
        const ReadChannel channel = ReadChannelOf(ChannelFault::Lorentzian);
        const TransitionPulse pulse = PulseOf(channel);
        // The frame repeats every 64 bits: a bit 32 bits before a sample is
        // also 32 bits after it, where the antisymmetric dipulse cancels
        // what it gave, so the table stops short of it.
        const double reach = std::min(ReadbackReach(channel), FrameBits / 2 - 1) + 0.5;
        for (int j = 0; j < FrameSamples; ++j) {
            const double t = (j - FrameSamples / 2) / double(SamplesPerBit);
            if (std::fabs(t) > reach) continue;
            Entries[j] = static_cast<float>(pulse(t + 0.5) - pulse(t - 0.5));
        }
    }
};

const DibitTable& Dibit() {
    static const DibitTable table;
    return table;
}

struct ScopeEqualiser {
    double Sigma = -1;
    int Lead = 0;
    float Taps[ScopeEqualiserTaps] = {};
};

// The equaliser for a noise level, designed the first time that level is
// asked for and kept: the scope and the eye diagram, on their own threads,
// ask for the levels of the SNR menu.
ScopeEqualiser EqualiserFor(double sigma) {
    static std::mutex mutex;
    static std::vector<ScopeEqualiser> designed;
    const std::lock_guard lock(mutex);
    for (const ScopeEqualiser& e : designed) {
        if (e.Sigma == sigma) return e;
    }
    const Equaliser eq = DesignEqualiser(ReadChannelOf(ChannelFault::Lorentzian), sigma);
    ScopeEqualiser e;
    e.Sigma = sigma;
    e.Lead = eq.Lead;
    for (int i = 0; i < ScopeEqualiserTaps; ++i) e.Taps[i] = static_cast<float>(eq.Taps[i]);
    designed.push_back(e);
    return e;
}

}  // namespace

ReadChannel ReadChannelOf(ChannelFault fault) {
    if (fault != ChannelFault::Lorentzian) return {};
    return {.Model = ChannelModel::Lorentzian, .Density = ScopeDensity, .EqualiserTaps = ScopeEqualiserTaps};
}

void SynthesizeLorentzianWaveform(ChannelFrame& frame, double noiseSigma) {
    const ScopeEqualiser equaliser = EqualiserFor(noiseSigma);
    const float* dibit = Dibit().Entries;

    // The readback between the bit instants too: each precoded 1 adds its
    // dibit, wrapping around the frame as the dipulses do; then the noise.
    float readback[FrameSamples] = {};
    for (int i = 0; i < FrameBits; ++i) {
        if (frame.PrecodedBits[i] != 1) continue;
        for (int j = 0; j < FrameSamples; ++j) {
            readback[(SamplesPerBit * i + j) % FrameSamples] += dibit[j];
        }
    }
    for (int n = 0; n < FrameSamples; ++n) readback[n] += frame.NoiseSamples[n];

    // The equaliser's taps lie a bit period apart: y(t) = sum over i of
    // w[i] r(t + Lead - i), at every sample of the frame.
    for (int n = 0; n < FrameSamples; ++n) {
        float y = 0.0f;
        for (int i = 0; i < ScopeEqualiserTaps; ++i) {
            const int at = n + SamplesPerBit * (equaliser.Lead - i);
            y += equaliser.Taps[i] * readback[(at % FrameSamples + FrameSamples) % FrameSamples];
        }
        frame.Waveform[n] = y;
    }

    AddFrameFault(frame, ChannelFault::Lorentzian);
    for (int n = 0; n < FrameSamples; ++n) frame.Waveform[n] = ClipSample(frame.Waveform[n]);
}
