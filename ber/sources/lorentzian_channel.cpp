#include "ber/sources/lorentzian_channel.h"

#include "ber/noise/gaussian.h"
#include "ber/noise/simd.h"
#include "channel/decision.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// out[i] = sum over k of taps[k] in[i + k], i = 0 ... n - 1: a filter whose
// taps are given newest input last. Outputs are made a row at a time, each
// row's sums kept in registers while the taps go by.
BER_VECTOR_CLONES void Filter(const float* in, std::span<const float> taps, float* out, std::size_t n) {
    constexpr std::size_t Row = 64;
    std::size_t i = 0;
    for (; i + Row <= n; i += Row) {
        float sum[Row] = {};
        for (std::size_t k = 0; k < taps.size(); ++k) {
            const float tap = taps[k];
            const float* x = in + i + k;
            for (std::size_t j = 0; j < Row; ++j) sum[j] += tap * x[j];
        }
        for (std::size_t j = 0; j < Row; ++j) out[i + j] = sum[j];
    }
    for (; i < n; ++i) {
        float sum = 0;
        for (std::size_t k = 0; k < taps.size(); ++k) sum += taps[k] * in[i + k];
        out[i] = sum;
    }
}

// out[i] = sum over m = 1 ... taps.size() of taps[m - 1] (in[i + K - m] -
// in[i + K + m]), K = taps.size(): the filter of antisymmetric taps in half
// the multiplications.
BER_VECTOR_CLONES void AntisymmetricFilter(const float* in, std::span<const float> taps, float* out,
                                           std::size_t n) {
    constexpr std::size_t Row = 64;
    const std::size_t reach = taps.size();
    std::size_t i = 0;
    for (; i + Row <= n; i += Row) {
        float sum[Row] = {};
        for (std::size_t m = 1; m <= reach; ++m) {
            const float tap = taps[m - 1];
            const float* before = in + i + reach - m;
            const float* after = in + i + reach + m;
            for (std::size_t j = 0; j < Row; ++j) sum[j] += tap * (before[j] - after[j]);
        }
        for (std::size_t j = 0; j < Row; ++j) out[i + j] = sum[j];
    }
    for (; i < n; ++i) {
        float sum = 0;
        for (std::size_t m = 1; m <= reach; ++m) sum += taps[m - 1] * (in[i + reach - m] - in[i + reach + m]);
        out[i] = sum;
    }
}

BER_VECTOR_CLONES void ToFloats(const std::uint8_t* bits, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(bits[i]);
}

// out[i] += sign[i] (h(offset - delta[i]) - h0) for i = 0 ... n - 1, h(t) =
// 100 / (1 + (scale t)^2): what the transitions that lie the same distance
// before each of a row of samples change there by moving. Written for every
// sample, with a sign of 0 where there is no transition, so that it runs in
// vector lanes without a branch.
BER_VECTOR_CLONES void AddMovedPulses(float* out, const float* sign, const float* delta, std::size_t n,
                                      float offset, float h0, float scale) {
    constexpr auto Amplitude = static_cast<float>(PulseAmplitude);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = scale * (offset - delta[i]);
        out[i] += sign[i] * (Amplitude / (1.0f + x * x) - h0);
    }
}

// out[i] += sign[i] (g(offset - delta[i]) - h0): AddMovedPulses for a pulse
// through a front end, g interpolated (cubic) in `table`, its values from
// `start` on, PerBit a bit period; beyond the table g itself.
constexpr int MovedPerBit = 128;
void AddMovedFilteredPulses(float* out, const float* sign, const float* delta, std::size_t n, double offset,
                            float h0, std::span<const float> table, double start, const TransitionPulse& pulse) {
    const auto last = static_cast<std::ptrdiff_t>(table.size()) - 3;
    for (std::size_t i = 0; i < n; ++i) {
        if (sign[i] == 0) continue;
        const double t = offset - delta[i];
        const double x = (t - start) * MovedPerBit;
        const auto j = static_cast<std::ptrdiff_t>(std::floor(x));
        float g;
        if (j >= 1 && j <= last) {
            const auto u = static_cast<float>(x - static_cast<double>(j));
            const float p0 = table[j - 1], p1 = table[j], p2 = table[j + 1], p3 = table[j + 2];
            g = p1 + 0.5f * u * (p2 - p0 + u * (2 * p0 - 5 * p1 + 4 * p2 - p3 + u * (3 * (p1 - p2) + p3 - p0)));
        } else {
            g = static_cast<float>(pulse(t));
        }
        out[i] += sign[i] * (g - h0);
    }
}

}  // namespace

LorentzianChannel::LorentzianChannel(const ReadChannel& channel, const Equaliser& equaliser,
                                     double samplingPhase)
    : lead_(equaliser.Lead),
      reach_(ReadbackReach(channel)),
      jitterReach_(JitterReach(channel)),
      density_(channel.Density),
      phase_(samplingPhase),
      pulse_(PulseOf(channel)),
      jitter_(static_cast<float>(channel.Jitter)),
      antisymmetric_(samplingPhase == 0 && channel.Filter.Kind != FrontEndKind::Butterworth) {
    const std::vector<double> taps = ReadbackTaps(channel, samplingPhase, false);
    if (antisymmetric_) {
        readbackTaps_.assign(taps.begin() + reach_ + 1, taps.end());
    } else {
        readbackTaps_.assign(taps.rbegin(), taps.rend());
    }
    equaliserTaps_.assign(equaliser.Taps.rbegin(), equaliser.Taps.rend());
    for (int d = -jitterReach_ - 1; d <= jitterReach_; ++d) {
        transition_.push_back(static_cast<float>(pulse_(d + 0.5 + phase_)));
    }
    if (jitter_ > 0 && pulse_.Kind() != FrontEndKind::None) {
        // The filtered pulse where the jitter moves it, tabulated once: the
        // transitions' rows reach -J - 1/2 ... J + 1/2 about the phase, and
        // their moves lie within 10 standard deviations but for 1 in 1e23.
        movedStart_ = -jitterReach_ - 1.5 + phase_ - 10 * channel.Jitter;
        const double end = jitterReach_ + 1.5 + phase_ + 10 * channel.Jitter;
        const auto count = static_cast<std::size_t>((end - movedStart_) * MovedPerBit) + 1;
        moved_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            moved_[i] = static_cast<float>(pulse_(movedStart_ + static_cast<double>(i) / MovedPerBit));
        }
    }
    const std::vector<double> colouring = FrontEndNoiseColouring(channel.Filter);
    colouring_.assign(colouring.rbegin(), colouring.rend());
}

void LorentzianChannel::StartBlock(RandomKey key, std::uint64_t block, std::span<const std::uint8_t> precoded) {
    if (jitter_ > 0) {
        // Drawn as the noise is, in whole chunks, from the jitter's own streams.
        const std::size_t chunks = (precoded.size() + NoiseChunk - 1) / NoiseChunk;
        displacement_.resize(chunks * NoiseChunk);
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            GaussianChunk(key, Stream::Jitter, Stream::JitterTail, block, static_cast<std::uint32_t>(chunk), jitter_,
                          displacement_.data() + chunk * NoiseChunk);
        }
    }
    // The colouring filter starts each block from silence, so that a block's
    // noise depends on the block alone: its first 2L samples carry less.
    if (!colouring_.empty()) white_.assign(colouring_.size() - 1, 0.0f);
    // The equaliser's memory: the readback just before the first sample
    // with noise, r[Lead - N + 1] ... r[Lead - 1].
    const int memory = static_cast<int>(equaliserTaps_.size()) - 1;
    input_.resize(std::max<std::size_t>(input_.size(), memory));
    const std::span<float> history(input_.data(), memory);
    Readback(precoded, lead_ - memory, history);
    AddJitter(precoded, lead_ - memory, history);
}

void LorentzianChannel::Readback(std::span<const std::uint8_t> precoded, std::int64_t first, std::span<float> out) {
    // The bits c[first - K] ... c[first + n - 1 + K], 0 before bit 0.
    const std::size_t count = out.size() + 2 * reach_;
    bits_.resize(std::max(bits_.size(), count));
    const std::int64_t oldest = first - reach_;
    assert(oldest + static_cast<std::int64_t>(count) <= static_cast<std::int64_t>(precoded.size()));
    std::size_t x = 0;
    for (; x < count && oldest + static_cast<std::int64_t>(x) < 0; ++x) bits_[x] = 0.0f;
    ToFloats(precoded.data() + (oldest + static_cast<std::int64_t>(x)), bits_.data() + x, count - x);
    if (antisymmetric_) {
        AntisymmetricFilter(bits_.data(), readbackTaps_, out.data(), out.size());
    } else {
        Filter(bits_.data(), readbackTaps_, out.data(), out.size());
    }
}

void LorentzianChannel::AddJitter(std::span<const std::uint8_t> precoded, std::int64_t first,
                                  std::span<float> out) {
    if (jitter_ == 0) return;
    const auto n = static_cast<std::int64_t>(out.size());
    const auto bit = [&](std::int64_t k) { return k < 0 ? 0 : static_cast<int>(precoded[k]); };
    // Sample j is moved by the transitions q = j - J ... j + J + 1: their
    // signs and displacements for q from first - J on, 0 before the stream.
    const int reach = jitterReach_;
    const std::int64_t oldest = first - reach;
    const std::size_t count = static_cast<std::size_t>(n + 2 * reach + 2);
    assert(oldest + static_cast<std::int64_t>(count) <= static_cast<std::int64_t>(precoded.size()));
    signs_.resize(std::max(signs_.size(), count));
    moves_.resize(std::max(moves_.size(), count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t q = oldest + static_cast<std::int64_t>(i);
        signs_[i] = static_cast<float>(bit(q) - bit(q - 1));
        moves_[i] = q < 0 ? 0.0f : displacement_[q];
    }
    // Row by row of the distance d = j - q from transition to sample.
    const auto scale = static_cast<float>(2 / density_);
    for (int d = -reach - 1; d <= reach; ++d) {
        const std::size_t from = static_cast<std::size_t>(reach - d);  // q = first - d
        if (pulse_.Kind() == FrontEndKind::None) {
            AddMovedPulses(out.data(), signs_.data() + from, moves_.data() + from, out.size(),
                           static_cast<float>(d + 0.5 + phase_), transition_[d + reach + 1], scale);
        } else {
            AddMovedFilteredPulses(out.data(), signs_.data() + from, moves_.data() + from, out.size(),
                                   d + 0.5 + phase_, transition_[d + reach + 1], moved_, movedStart_, pulse_);
        }
    }
}

void LorentzianChannel::Samples(std::span<const std::uint8_t> precoded, std::size_t first,
                                std::span<const float> noise, std::span<float> out) {
    assert(noise.size() >= out.size());
    const std::size_t n = out.size();
    const std::size_t memory = equaliserTaps_.size() - 1;
    input_.resize(std::max(input_.size(), memory + n));
    const std::int64_t j0 = static_cast<std::int64_t>(first) + lead_;
    const std::span<float> readback(input_.data() + memory, n);
    Readback(precoded, j0, readback);
    AddJitter(precoded, j0, readback);
    if (colouring_.empty()) {
        for (std::size_t i = 0; i < n; ++i) readback[i] += noise[i];
    } else {
        // The front end's coloured noise: the white samples through the
        // colouring filter, its memory carried from the pass before.
        const std::size_t memory = colouring_.size() - 1;
        white_.resize(memory + n);
        std::copy(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(n), white_.begin() + static_cast<std::ptrdiff_t>(memory));
        coloured_.resize(n);
        Filter(white_.data(), colouring_, coloured_.data(), n);
        for (std::size_t i = 0; i < n; ++i) readback[i] += coloured_[i];
        std::copy(white_.begin() + static_cast<std::ptrdiff_t>(n), white_.end(), white_.begin());
        white_.resize(memory);
    }
    Filter(input_.data(), equaliserTaps_, out.data(), n);
    std::copy(input_.begin() + static_cast<std::ptrdiff_t>(n), input_.begin() + static_cast<std::ptrdiff_t>(n + memory),
              input_.begin());
}
