#include "channel/equaliser.h"

#include "channel/decision.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace {

// The autocorrelation at lags 0 ... lags - 1 of the noise that the jitter
// adds to the readback. Each transition is there half the time, with sign
// +-1, and moves its pulse by its own displacement: what it adds beyond its
// mean pulse, h(t - delta) - g(t), is independent of everything else, so
// the lag l term is 1/2 sum over d of Cov(h(d + 1/2 - delta), h(d + l + 1/2 -
// delta)), over the samples d the transition reaches.
std::vector<double> JitterAutocorrelation(const ReadChannel& channel, int lags) {
    std::vector<double> result(lags, 0.0);
    if (channel.Jitter == 0) return result;
    const std::vector<JitterNode> nodes = JitterNodes(channel.Jitter);
    // The transitions' jitter reaches samples d = -K - 1 ... K away.
    const int reach = JitterReach(channel);
    const TransitionPulse pulse = PulseOf(channel);
    const int first = -reach - 1, last = reach;
    const int count = last - first + 1;
    // Each sample's deviation from the mean pulse, at every node.
    std::vector<std::vector<double>> deviation(count, std::vector<double>(nodes.size()));
    for (int d = first; d <= last; ++d) {
        const double t = d + 0.5;
        const double mean = MeanTransitionResponse(pulse, nodes, t);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            deviation[d - first][i] = pulse(t - nodes[i].Displacement) - mean;
        }
    }
    for (int l = 0; l < lags; ++l) {
        double sum = 0;
        for (int a = 0; a + l < count; ++a) {
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                sum += nodes[i].Weight * deviation[a][i] * deviation[a + l][i];
            }
        }
        result[l] = 0.5 * sum;
    }
    return result;
}

}  // namespace

double Equaliser::ResponseAt(int u) const {
    const int i = u - FirstDelay;
    return i >= 0 && i < static_cast<int>(Response.size()) ? Response[i] : 0.0;
}

namespace {

// The filter of `n` taps and lead `lead` toward the target response t (to
// the precoded bits, display units), or with `design` the target too.
Equaliser Solve(const ReadChannel& channel, double sigma, int lead, std::vector<double> t, bool design) {
    const int n = channel.EqualiserTaps;
    // The mean readback's taps: the response the equaliser can shape.
    const std::vector<double> taps = ReadbackTaps(channel, 0.0);
    const int reach = ReadbackReach(channel);
    const auto p = [&](int m) { return std::abs(m) <= reach ? taps[m + reach] : 0.0; };

    // The precoded bits are independent and 0 or 1 alike: variance 1/4. Their
    // mean adds nothing, as the taps sum to zero.
    const std::vector<double> jitter = JitterAutocorrelation(channel, n);
    // The sampled noise over sigma^2: white but for a Butterworth front end.
    const std::vector<double> rho = FrontEndNoiseCorrelation(channel.Filter, n);
    const bool white = channel.Filter.Kind != FrontEndKind::Butterworth;
    const auto autocorrelation = [&](int l) {
        double sum = 0;
        for (int m = -reach; m + l <= reach; ++m) sum += p(m) * p(m + l);
        return 0.25 * sum + (white ? (l == 0 ? sigma * sigma : 0.0) : sigma * sigma * rho[l]) + jitter[l];
    };

    Equaliser eq;
    eq.Lead = lead;
    const int l = static_cast<int>(t.size());
    Eigen::MatrixXd r(n, n), rJitter(n, n), rNoise(n, n), cross(n, l);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            r(i, j) = autocorrelation(std::abs(i - j));
            rJitter(i, j) = jitter[std::abs(i - j)];
            rNoise(i, j) = rho[std::abs(i - j)];
        }
        // E r[k + Lead - i] c[k - u], c less its mean.
        for (int u = 0; u < l; ++u) cross(i, u) = 0.25 * p(eq.Lead - i + u);
    }
    const auto solver = r.ldlt();
    Eigen::VectorXd target = Eigen::Map<const Eigen::VectorXd>(t.data(), l);
    const Eigen::MatrixXd m = 0.25 * Eigen::MatrixXd::Identity(l, l) - cross.transpose() * solver.solve(cross);
    if (design) {
        const Eigen::VectorXd column = m.ldlt().solve(Eigen::VectorXd::Unit(l, 0));
        target = t[0] * column / column(0);
    }
    Eigen::VectorXd q = cross * target;
    if (!design && l == 3 && t[1] == 0 && t[2] == -t[0]) {
        // PR4's correlation as it has always been rounded, so that its
        // filters, and the counts measured through them, stay exactly as they were.
        for (int i = 0; i < n; ++i) q(i) = 0.25 * t[0] * (p(eq.Lead - i) - p(eq.Lead - i + 2));
    }
    const Eigen::VectorXd w = solver.solve(q);
    eq.Taps.assign(w.data(), w.data() + n);
    eq.TargetTaps.resize(static_cast<std::size_t>(l));
    for (int u = 0; u < l; ++u) eq.TargetTaps[u] = target(u) / target(0);
    eq.MeanSquaredError = target.dot(m * target);
    eq.NoiseEnhancement = white ? w.squaredNorm() : w.dot(rNoise * w);
    eq.JitterNoiseRms = std::sqrt(std::max(0.0, w.dot(rJitter * w)));

    // y[k] = sum over i and m of w[i] p(m) c[k + Lead - i - m]: delay u = i + m - Lead.
    eq.FirstDelay = -reach - eq.Lead;
    eq.Response.assign(2 * reach + n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int m = -reach; m <= reach; ++m) {
            eq.Response[i + m - eq.Lead - eq.FirstDelay] += w(i) * p(m);
        }
    }
    double square = 0, sum = 0, above = 0, below = 0;
    for (int u = eq.FirstDelay; u < eq.FirstDelay + static_cast<int>(eq.Response.size()); ++u) {
        const double e = eq.ResponseAt(u) - (u >= 0 && u < l ? target(u) : 0.0);
        square += e * e;
        sum += e;
        (e > 0 ? above : below) += e;
    }
    eq.ResidualIsiRms = std::sqrt(0.25 * square + 0.25 * sum * sum);
    eq.ResidualIsiPeak = std::max(above, -below);
    return eq;
}

}  // namespace

Equaliser DesignEqualiser(const ReadChannel& channel, double sigma, const Target& target) {
    const int n = channel.EqualiserTaps;
    const int l = static_cast<int>(target.Taps.size());
    // The target's response to the precoded bits, 2 LevelPerTap a tap unit.
    std::vector<double> t(target.Taps.size());
    for (std::size_t u = 0; u < t.size(); ++u) t[u] = 2 * LevelPerTap * target.Taps[u];
    // The middle tap where the target's response is centred: on r[k - 1]
    // for PR4, whose bits c[k] and c[k - 2] meet there.
    const int centred = (n - 1) / 2 - (l - 1) / 2;
    if (!target.Designed()) return Solve(channel, sigma, centred, t, false);
    Equaliser best;
    for (int lead = centred - 2; lead <= centred + 2; ++lead) {
        if (lead < 0 || lead > n - 1) continue;
        Equaliser eq = Solve(channel, sigma, lead, t, true);
        if (best.Taps.empty() || eq.MeanSquaredError < best.MeanSquaredError) best = std::move(eq);
    }
    return best;
}
