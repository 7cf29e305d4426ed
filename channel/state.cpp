#include "channel/channel.h"

float PulseTable[FrameSamples];
float Waveform[FrameSamples];
float NoiseSamples[FrameSamples];
double NoiseSigma;
std::int32_t InputBits[FrameBits];
std::int32_t PrecodedBits[FrameBits];
std::int32_t SampleCursor;
std::int32_t BitCursor;
std::int32_t WindowCenter;
std::uint32_t BitGeneratorState;
std::uint32_t NoiseGeneratorState;
ChannelFault FrameFault = ChannelFault::Clean;
DecisionRule ScopeRule = DecisionRule::SlidingWindow;
std::uint32_t FrameNumber;
double FaultShift;
