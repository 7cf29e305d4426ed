#include "channel/channel.h"

#include <cmath>
#include <numbers>

namespace {

// 100 sin(a) / a with the limit 100 at a = 0, rounded to single precision.
float ScaledSinc(float a) {
    if (a == 0.0f) return 100.0f;
    return static_cast<float>(100.0 * std::sin(static_cast<double>(a)) / a);
}

}  // namespace

void BuildPulseTable() { BuildPulseTable(PulseTable); }

void BuildPulseTable(std::span<float, FrameSamples> table) {
    for (int i = 0; i < FrameSamples; ++i) {
        const float t = static_cast<float>(512 - i) / 16.0f;  // exact in single precision
        const auto a = static_cast<float>(std::numbers::pi * t);
        const auto b = static_cast<float>(std::numbers::pi * (t + 2.0f));
        table[i] = ScaledSinc(a) - ScaledSinc(b);
    }
}
