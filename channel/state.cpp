#include "channel/channel.h"

float PulseTable[FrameSamples];
ChannelFrame ScopeFrame;
double NoiseSigma;
std::int32_t SampleCursor;
std::int32_t BitCursor;
std::int32_t WindowCenter;
ChannelFault FrameFault = ChannelFault::Clean;
DecisionRule ScopeRule = DecisionRule::SlidingWindow;
