#include "channel/channel.h"
#include "channel/equaliser.h"

#include <cmath>

namespace {

// The scope's Lorentzian channel: density 2, where PR4 fits the pulse best,
// through an 11-tap equaliser designed for the noise of the SNR menu.
constexpr double ScopeDensity = 2;
constexpr int ScopeEqualiserTaps = 11;

// The readback of one precoded 1, h(t + 1/2) - h(t - 1/2), sampled 16 times a
// bit as the dipulse table is: entry j at t = (j - 512) / 16 bit periods from
// the bit's instant. It reaches as far as the error-rate engine's readback,
// ReadbackReach bits and the half bit between two instants, so that the
// two agree at the bit instants.
float DibitTable[FrameSamples];
float Readback[FrameSamples];

// The equaliser for the noise level it was last designed for; designed
// again only when the SNR menu changes it.
struct ScopeEqualiser {
    double Sigma = -1;
    int Lead = 0;
    float Taps[ScopeEqualiserTaps] = {};
};
ScopeEqualiser scopeEqualiser;

bool dibitTableBuilt = false;

void Prepare(double sigma) {
    if (!dibitTableBuilt) {
        dibitTableBuilt = true;
        const double reach = ReadbackReach(ScopeDensity) + 0.5;
        for (int j = 0; j < FrameSamples; ++j) {
            const double t = (j - FrameSamples / 2) / double(SamplesPerBit);
            if (std::fabs(t) > reach) continue;
            DibitTable[j] = static_cast<float>(TransitionResponse(ScopeDensity, t + 0.5) -
                                               TransitionResponse(ScopeDensity, t - 0.5));
        }
    }
    if (scopeEqualiser.Sigma == sigma) return;
    const Equaliser eq = DesignEqualiser(
        {.Model = ChannelModel::Lorentzian, .Density = ScopeDensity, .EqualiserTaps = ScopeEqualiserTaps}, sigma);
    scopeEqualiser.Sigma = sigma;
    scopeEqualiser.Lead = eq.Lead;
    for (int i = 0; i < ScopeEqualiserTaps; ++i) scopeEqualiser.Taps[i] = static_cast<float>(eq.Taps[i]);
}

}  // namespace

void SynthesizeLorentzianWaveform() {
    Prepare(NoiseSigma);

    // The readback between the bit instants too: each precoded 1 adds its
    // dibit, wrapping around the frame as the dipulses do; then the noise.
    for (int n = 0; n < FrameSamples; ++n) Readback[n] = 0.0f;
    for (int i = 0; i < FrameBits; ++i) {
        if (PrecodedBits[i] != 1) continue;
        for (int j = 0; j < FrameSamples; ++j) {
            Readback[(SamplesPerBit * i + j) % FrameSamples] += DibitTable[j];
        }
    }
    for (int n = 0; n < FrameSamples; ++n) Readback[n] += NoiseSamples[n];

    // The equaliser's taps lie a bit period apart: y(t) = sum over i of
    // w[i] r(t + Lead - i), at every sample of the frame.
    for (int n = 0; n < FrameSamples; ++n) {
        float y = 0.0f;
        for (int i = 0; i < ScopeEqualiserTaps; ++i) {
            const int at = n + SamplesPerBit * (scopeEqualiser.Lead - i);
            y += scopeEqualiser.Taps[i] * Readback[(at % FrameSamples + FrameSamples) % FrameSamples];
        }
        Waveform[n] = y;
    }

    AddFrameFault();
    for (int n = 0; n < FrameSamples; ++n) Waveform[n] = ClipSample(Waveform[n]);
}
