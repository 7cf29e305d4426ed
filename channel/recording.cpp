#include "channel/recording.h"

#include "channel/decision.h"

#include <cmath>
#include <numbers>

double TransitionResponse(double density, double t) {
    const double x = 2 * t / density;
    return PulseAmplitude / (1 + x * x);
}

std::vector<JitterNode> JitterNodes(double jitter) {
    if (jitter == 0) return {{0.0, 1.0}};
    // A Lorentzian of D >= 0.5 is at least 0.5 bit periods wide at half its
    // height, and jitter is at most 0.5: 64 nodes a standard deviation put
    // 64 or more across its peak, where the trapezoid rule on a smooth
    // integrand converges geometrically.
    constexpr int PerSigma = 64;
    constexpr int Reach = 8;
    std::vector<JitterNode> nodes;
    double sum = 0;
    for (int i = -Reach * PerSigma; i <= Reach * PerSigma; ++i) {
        const double z = static_cast<double>(i) / PerSigma;
        const double w = std::exp(-0.5 * z * z);
        nodes.push_back({jitter * z, w});
        sum += w;
    }
    for (JitterNode& node : nodes) node.Weight /= sum;
    return nodes;
}

double MeanTransitionResponse(const TransitionPulse& pulse, std::span<const JitterNode> jitter, double t) {
    double mean = 0;
    for (const JitterNode& node : jitter) mean += node.Weight * pulse(t - node.Displacement);
    return mean;
}

double MeanTransitionResponse(double density, std::span<const JitterNode> jitter, double t) {
    return MeanTransitionResponse(TransitionPulse(density, {FrontEndKind::None}), jitter, t);
}

TransitionPulse PulseOf(const ReadChannel& channel) { return TransitionPulse(channel.Density, channel.Filter); }

namespace {

int ReadbackReachOf(const TransitionPulse& pulse) {
    // The bits are 0 or 1 alike, variance 1/4; the taps beyond m fall as
    // 1/m^3, so a few thousand of them give the tail's variance to many
    // digits.
    const auto tap = [&](int m) {
        return pulse(m + 0.5) - pulse(m - 0.5);
    };
    constexpr int Far = 4096;
    double tail = 0;
    for (int m = Far; m > MaxReadbackReach; --m) tail += 2 * 0.25 * tap(m) * tap(m);
    int reach = MaxReadbackReach;
    while (reach > 1) {
        const double wider = tail + 2 * 0.25 * tap(reach) * tap(reach);
        if (wider > ReadbackTolerance * ReadbackTolerance) break;
        tail = wider;
        --reach;
    }
    return reach;
}

int JitterReachOf(const TransitionPulse& pulse, double jitter) {
    if (jitter == 0) return 0;
    const std::vector<JitterNode> nodes = JitterNodes(jitter);
    // What moving the pulse changes at the sample t after the transition,
    // squared and averaged over the jitter; the transition is there half the
    // time, at t = -d - 1/2 and d + 1/2 alike. Beyond 256 bits it is below
    // 1e-12 of the tolerance.
    const auto change = [&](int d) {
        const double t = d + 0.5;
        double sum = 0;
        for (const JitterNode& node : nodes) {
            const double moved = pulse(t - node.Displacement) - pulse(t);
            sum += node.Weight * moved * moved;
        }
        return sum;
    };
    constexpr int Far = 256;
    const int widest = ReadbackReachOf(pulse);
    double tail = 0;
    for (int d = Far; d > widest; --d) tail += change(d);
    int reach = widest;
    while (reach > 0) {
        const double wider = tail + change(reach);
        if (wider > ReadbackTolerance * ReadbackTolerance) break;
        tail = wider;
        --reach;
    }
    return reach;
}

std::vector<double> ReadbackTapsOf(const TransitionPulse& pulse, double phase, double jitter) {
    const std::vector<JitterNode> nodes = JitterNodes(jitter);
    const std::vector<JitterNode> none = JitterNodes(0);
    const int reach = ReadbackReachOf(pulse);
    const int jitterReach = JitterReachOf(pulse, jitter);
    // The transition d samples before the one asked for moves within the
    // jitter's reach, d = -jitterReach - 1 ... jitterReach.
    const auto g = [&](int d) {
        const bool moves = d >= -jitterReach - 1 && d <= jitterReach;
        return MeanTransitionResponse(pulse, moves ? nodes : none, d + 0.5 + phase);
    };
    std::vector<double> taps(2 * reach + 1);
    for (int m = -reach; m <= reach; ++m) taps[m + reach] = g(m) - g(m - 1);
    return taps;
}

}  // namespace

int ReadbackReach(double density) { return ReadbackReachOf(TransitionPulse(density, {FrontEndKind::None})); }
int ReadbackReach(const ReadChannel& channel) { return ReadbackReachOf(PulseOf(channel)); }

int JitterReach(double density, double jitter) {
    return JitterReachOf(TransitionPulse(density, {FrontEndKind::None}), jitter);
}
int JitterReach(const ReadChannel& channel) { return JitterReachOf(PulseOf(channel), channel.Jitter); }

std::vector<double> ReadbackTaps(double density, double phase, double jitter) {
    return ReadbackTapsOf(TransitionPulse(density, {FrontEndKind::None}), phase, jitter);
}
std::vector<double> ReadbackTaps(const ReadChannel& channel, double phase, bool withJitter) {
    return ReadbackTapsOf(PulseOf(channel), phase, withJitter ? channel.Jitter : 0.0);
}

double ContinuousTimeDistance(double density) {
    // The dipulse's spectrum is 2 A pi a exp(-2 pi a |f|) sin(pi f); its
    // square integrates over all f to A^2 pi a / (4 a^2 + 1).
    const double a = density / 2;
    return PulseAmplitude * std::sqrt(std::numbers::pi * a / (4 * a * a + 1));
}
