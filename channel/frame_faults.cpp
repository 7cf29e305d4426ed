#include "channel/channel.h"

#include <Random123/philox.h>

#include <cmath>
#include <vector>

namespace {

// Oldest strike kept: an asperity this many time constants older than the
// earliest time a frame evaluates has decayed below 1e-13 of its jump.
constexpr double AsperityLeadInTaus = 30;

// The key of the faults' own generator, apart from the bit and noise
// generators; the counter is the frame's number, so every run slides its
// faults the same way, as it draws the same noise.
constexpr r123::Philox4x32::key_type FaultKey = {{0x5CA1AB1Eu, 0}};

// The preset's additive faults over one frame period, unslid: the wander at
// phase 0, and an asperity striking at time 0 of this frame and of every
// earlier one, so that its tail runs on across the frame's end.
AdditiveFaults MakePeriodic(ChannelFault fault) {
    const FaultSettings settings = FaultPreset(fault);
    std::vector<double> strikes;
    if (settings.HasAsperity()) {
        // The frame evaluates the fault from FrameStartTime - FrameBits on,
        // as FaultShift slides it by up to a frame.
        const double oldest =
            FrameStartTime - FrameBits - AsperityLeadInTaus * settings.AsperityTau;
        for (double s = 0; s > oldest; s -= FrameBits) strikes.insert(strikes.begin(), s);
    }
    return AdditiveFaults(settings, 0.0, std::move(strikes));
}

const AdditiveFaults& PeriodicFault(ChannelFault fault) {
    // Built once, on the first faulted frame: a frame allocates nothing.
    static const AdditiveFaults faults[] = {
        MakePeriodic(ChannelFault::Clean),          MakePeriodic(ChannelFault::DcOffset),
        MakePeriodic(ChannelFault::BaselineWander), MakePeriodic(ChannelFault::ThermalAsperity),
        MakePeriodic(ChannelFault::SamplingPhase),  MakePeriodic(ChannelFault::Lorentzian),
    };
    return faults[static_cast<int>(fault)];
}

double DrawFaultShift(std::uint32_t frame) {
    const r123::Philox4x32 philox;
    const auto words = philox(r123::Philox4x32::ctr_type{{frame, 0, 0, 0}}, FaultKey);
    return FrameBits * (words[0] / 4294967296.0);
}

}  // namespace

FaultSettings FaultPreset(ChannelFault fault) {
    FaultSettings s;
    switch (fault) {
        case ChannelFault::Clean:
            break;
        case ChannelFault::DcOffset:
            s.DcOffset = 40;
            break;
        case ChannelFault::BaselineWander:
            s.WanderAmplitude = 40;
            s.WanderPeriod = FrameBits;
            break;
        case ChannelFault::ThermalAsperity:
            s.AsperityAmplitude = 120;
            s.AsperityTau = 8;
            s.AsperitySpacing = FrameBits;
            break;
        case ChannelFault::SamplingPhase:
            s.SamplingPhase = 0.25;
            break;
        case ChannelFault::Lorentzian:
            break;
    }
    return s;
}

void AddFrameFault() { AddFrameFault(ScopeFrame, FrameFault); }

void AddFrameFault(ChannelFrame& frame, ChannelFault fault) {
    frame.FaultShift = DrawFaultShift(frame.FrameNumber++);
    const FaultSettings settings = FaultPreset(fault);
    if (!settings.HasDcOffset() && !settings.HasWander() && !settings.HasAsperity()) return;
    PeriodicFault(fault).AddTo(frame.Waveform, FrameStartTime - frame.FaultShift,
                               1.0 / SamplesPerBit);
}

int SamplingLagSamples() { return SamplingLagSamples(FrameFault); }

int SamplingLagSamples(ChannelFault fault) {
    return static_cast<int>(std::lround(FaultPreset(fault).SamplingPhase * SamplesPerBit));
}
