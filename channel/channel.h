// The simulated PR4 (1 - D^2) read channel: the dipulse table, the random
// data bits and their precoder, the noise, and one 1024-sample frame, all in
// fixed-size static storage that lives for the whole program and is zero at
// start. Nothing here allocates.
//
// Units: one display unit is one pixel row of the trace bitmap. A value v is
// drawn on trace row trunc(v + 160); an isolated dipulse peaks at +100.
#pragma once

#include "channel/decision.h"
#include "channel/faults.h"
#include "channel/recording.h"
#include "raster/raster.h"

#include <cstdint>
#include <span>

inline constexpr int FrameSamples = 1024;
inline constexpr int FrameBits = 64;
inline constexpr int SamplesPerBit = 16;

// Geometry of the trace bitmap and its colour indices.
inline constexpr int TraceWidth = 512;
inline constexpr int TraceHeight = 320;
inline constexpr int TraceZeroRow = 160;
inline constexpr int ColourGreen = 10;  // zero line and dashed reference lines
inline constexpr int ColourCyan = 11;   // signal samples
inline constexpr int ColourRed = 12;    // wrong decisions, marker centre
inline constexpr int ColourWhite = 15;  // sent bits, right decisions, marker ring

// One frame and the generators that make the next: all that a new frame
// replaces or draws from. The scope's is ScopeFrame, and the names of the
// channel state below are its parts; a user on another thread (the eye
// diagram) makes frames in one of its own, apart from the scope's.
struct ChannelFrame {
    float Waveform[FrameSamples];      // the received frame: pulses + noise, clipped
    float NoiseSamples[FrameSamples];  // the Gaussian noise of the frame
    std::int32_t InputBits[FrameBits];     // data bits: 0..61 random, 62..63 termination
    std::int32_t PrecodedBits[FrameBits];  // channel bits out of the 1/(1 xor D^2) precoder
    std::uint32_t BitGeneratorState;
    std::uint32_t NoiseGeneratorState;
    std::uint32_t FrameNumber;  // frames made so far; keys the faults' randomness
    // Where this frame's fault lies: the whole periodic fault slid this many
    // bit periods later, 0 to 64. It is where the asperity strikes and,
    // equivalently, the wander's phase.
    double FaultShift;
};

// The channel state.
extern float PulseTable[FrameSamples];  // the sampled dipulse, built once
extern ChannelFrame ScopeFrame;         // the scope's frame and generators
inline float (&Waveform)[FrameSamples] = ScopeFrame.Waveform;
inline float (&NoiseSamples)[FrameSamples] = ScopeFrame.NoiseSamples;
extern double NoiseSigma;  // noise standard deviation, display units
inline std::int32_t (&InputBits)[FrameBits] = ScopeFrame.InputBits;
inline std::int32_t (&PrecodedBits)[FrameBits] = ScopeFrame.PrecodedBits;
extern std::int32_t SampleCursor;  // frame sample shown in the trace's rightmost column
extern std::int32_t BitCursor;     // data bit compared at the last sampling tick
extern std::int32_t WindowCenter;  // centre of the detection window
inline std::uint32_t& BitGeneratorState = ScopeFrame.BitGeneratorState;
// Never seeded: every run has the same noise.
inline std::uint32_t& NoiseGeneratorState = ScopeFrame.NoiseGeneratorState;

// The SNR menu: 20 log10(100 / sigma), pulse amplitude over noise deviation.
struct SnrLevel {
    const char* Caption;
    double Sigma;
};
inline constexpr SnrLevel SnrTable[] = {
    {"40 dB", 1.0},  {"30 dB", 3.16},  {"24 dB", 6.31}, {"20 dB", 10.0},
    {"18 dB", 12.6}, {"16 dB", 15.85}, {"15 dB", 17.8}, {"14 dB", 20.0},
};
inline constexpr double DefaultNoiseSigma = 3.16;  // "30 dB", checked at start

// Fills PulseTable, or another table: 100 (sinc(t) - sinc(t - 2)),
// t = (i - 512) / 16 bit periods.
void BuildPulseTable();
void BuildPulseTable(std::span<float, FrameSamples> table);

// The data-bit generator: a 32-bit linear congruential generator yielding
// 15-bit numbers. Seeding draws once and drops the output. Without a state
// of its own, the scope's.
void SeedBitGenerator();  // from the current calendar time, in whole seconds
void SeedBitGenerator(std::uint32_t seed);
void SeedBitGenerator(std::uint32_t& state, std::uint32_t seed);
std::int32_t BitGenerator();
std::int32_t BitGenerator(std::uint32_t& state);

// The noise source: uniform in [0, 1), and a Gaussian sample from it by
// Marsaglia's polar method (only the x variate is used).
double NoiseGenerator();
double NoiseGenerator(std::uint32_t& state);
double GaussianSample(double mean, double sigma);
double GaussianSample(std::uint32_t& state, double mean, double sigma);

// ---------------------------------------------------------------------------
// The faults the Channel menu puts on the frame, and the rule the Detector
// menu picks. The frame keeps its exact draws of the bit and noise generators
// whatever the fault; a fault's own randomness comes from a generator of its
// own.

// Lorentzian is not a fault but another channel: Lorentzian transitions at
// density 2 through an equaliser to the PR4 target (channel/recording.h).
enum class ChannelFault { Clean, DcOffset, BaselineWander, ThermalAsperity, SamplingPhase, Lorentzian };
enum class DecisionRule { SlidingWindow, FixedThreshold };

extern ChannelFault FrameFault;  // the fault of the current frame and of the next ones
extern DecisionRule ScopeRule;   // how the scope decides its bits
inline std::uint32_t& FrameNumber = ScopeFrame.FrameNumber;
inline double& FaultShift = ScopeFrame.FaultShift;

// Frame time: frame sample n lies at t = (n - 512) / 16 bit periods, so that
// t = k is the bit instant of data bit k (mod 64), as in the error-rate engine.
inline constexpr double FrameStartTime = -(FrameSamples / 2) / double(SamplesPerBit);

// The settings of each fault, chosen so that it shows within one frame: DC
// offset +40; baseline wander of amplitude 40, one period a frame; one thermal
// asperity a frame, a jump of 120 decaying over 8 bits; sampling a quarter bit
// late. Clean is all zero.
FaultSettings FaultPreset(ChannelFault fault);

// Draws this frame's FaultShift and adds its additive fault to the pulses in
// Waveform, before the noise: the fault's preset made periodic with the
// frame (one wander period, an asperity's tail running on into the next
// frame), slid by FaultShift, so that the replayed frame has no seam.
void AddFrameFault();  // the scope's, with FrameFault
void AddFrameFault(ChannelFrame& frame, ChannelFault fault);

// How many samples after the bit instant the scope samples: the sampling
// phase in whole samples, 0 unless the frame's fault is the sampling phase.
int SamplingLagSamples();  // with FrameFault
int SamplingLagSamples(ChannelFault fault);

// The read channel behind an item of the Channel menu: the ideal PR4
// channel, or for the Lorentzian item Lorentzian transitions at density 2
// through an 11-tap equaliser.
ReadChannel ReadChannelOf(ChannelFault fault);

// The waveform of the Lorentzian channel, after the noise is drawn: the
// readback of the frame's PrecodedBits at 16 samples a bit, wrapping around
// the frame, plus its NoiseSamples, through the equaliser for noiseSigma
// whose taps lie a bit period apart, and clipped. At the bit instants it is
// what the error-rate engine's Lorentzian channel gives for the same bits
// and noise. Safe on any thread.
void SynthesizeLorentzianWaveform(ChannelFrame& frame, double noiseSigma);

// A new frame's arithmetic, in three steps: 62 random data bits; the
// precoder with the two termination bits; the noise, the dipulses of the
// precoded ones, the frame's fault, and the clipping. Without arguments, the
// scope's frame from PulseTable at NoiseSigma with FrameFault.
void DrawDataBits();
void PrecodeFrame();
void SynthesizeWaveform();
void SynthesizeFrame();  // all three

void DrawDataBits(ChannelFrame& frame);
void PrecodeFrame(ChannelFrame& frame);
void SynthesizeWaveform(ChannelFrame& frame, std::span<const float, FrameSamples> pulses,
                        double noiseSigma, ChannelFault fault);
void SynthesizeFrame(ChannelFrame& frame, std::span<const float, FrameSamples> pulses,
                     double noiseSigma, ChannelFault fault);

// The first screen of a frame in the trace bitmap: cleared, samples 0..511,
// the zero line and the two dashed reference lines.
void DrawFrameTrace(RowTable trace);

// Puts the scope's cursors where a new frame starts: its first tick samples
// frame sample 256 against InputBits[48].
void ResetScopeCursors();

// All of a new frame that does not touch the window: synthesis, the first
// screen, and the cursors.
void BuildFrame(RowTable trace);

// Plays the current frame again from its start: the first screen and the
// cursors, the samples unchanged.
void RestartFrame(RowTable trace);

// ---------------------------------------------------------------------------
// The streaming scope and the sliding-window detector

// One tick of the scope on the trace bitmap: scrolls it two columns left,
// plots the next two samples and the reference lines at the right edge and,
// once per bit period, samples the waveform in the middle of the trace,
// decides a bit by ScopeRule, marks the sample and stamps the sent and
// decided digits. Returns true on such a sampling tick.
bool AdvanceScope(RowTable trace);

// The decision of the scope's rule on a sampled value f with the window at
// `center`. The fixed threshold keeps the window centred on zero.
Decision DecideSample(DecisionRule rule, int center, int f);
