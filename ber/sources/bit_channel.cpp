#include "ber/sources/bit_channel.h"

#include "ber/noise/simd.h"
#include "channel/decision.h"
#include "channel/faults.h"

#include <algorithm>
#include <cassert>

namespace {

// ClipSample written as the vector maximum and minimum compute, a > b ? a : b
// and a < b ? a : b, so that the loops around it become two instructions a
// vector (it differs from ClipSample only for a NaN, which never comes).
inline float ClipFast(float v) {
    const float low = v > -ClipLimit ? v : -ClipLimit;
    return low < ClipLimit ? low : ClipLimit;
}

}  // namespace

void Precode(std::span<const std::uint64_t> data, std::span<std::uint64_t> precoded) {
    assert(precoded.size() >= data.size());
    constexpr std::uint64_t Even = 0x5555555555555555u;
    std::uint64_t last = 0;  // the previous word of precoded bits
    for (std::size_t w = 0; w < data.size(); ++w) {
        // Within the word, c[k] is the xor of b[k], b[k - 2], b[k - 4], ...:
        // a prefix xor over each of the two interleaved sequences.
        std::uint64_t x = data[w];
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        // Then the carry of the previous word's last even and odd bits.
        const std::uint64_t evenCarry = 0 - ((last >> 62) & 1u);
        const std::uint64_t oddCarry = 0 - (last >> 63);
        last = x ^ (evenCarry & Even) ^ (oddCarry & ~Even);
        precoded[w] = last;
    }
}

BER_VECTOR_CLONES void Pr4Levels(std::span<const std::uint8_t> precoded, std::size_t first, std::span<float> out) {
    assert(first + out.size() <= precoded.size());
    std::size_t i = 0;
    for (; i < out.size() && first + i < 2; ++i) {
        out[i] = static_cast<float>(PulseAmplitude * precoded[first + i]);
    }
    const std::uint8_t* c = precoded.data() + first;
    for (; i < out.size(); ++i) out[i] = static_cast<float>(PulseAmplitude * (c[i] - c[i - 2]));
}

BER_VECTOR_CLONES void Pr4Received(std::span<const std::uint8_t> precoded, std::size_t first,
                 std::span<const float> noise, std::span<float> out) {
    assert(first + out.size() <= precoded.size() && noise.size() >= out.size());
    std::size_t i = 0;
    for (; i < out.size() && first + i < 2; ++i) {
        out[i] = ClipFast(static_cast<float>(PulseAmplitude * precoded[first + i]) + noise[i]);
    }
    const std::uint8_t* c = precoded.data() + first;
    // The level's sign converted first and scaled as a float: a vector
    // integer multiply costs more than the conversion and a float multiply.
    constexpr auto Amplitude = static_cast<float>(PulseAmplitude);
    for (; i < out.size(); ++i) {
        out[i] = ClipFast(static_cast<float>(c[i] - c[i - 2]) * Amplitude + noise[i]);
    }
}

void Pr4PhaseLevels(std::span<const std::uint8_t> precoded, std::size_t first,
                    std::span<const double> taps, std::span<float> out) {
    assert(taps.size() == 2 * DipulseSpan + 1);
    assert(first + out.size() + DipulseSpan <= precoded.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t k = first + i;
        // Bits before bit 0 are 0: the sum starts at the oldest bit there is.
        const int oldest = static_cast<int>(std::min<std::size_t>(k, DipulseSpan));
        double v = 0;
        for (int j = -DipulseSpan; j <= oldest; ++j) v += taps[j + DipulseSpan] * precoded[k - j];
        out[i] = static_cast<float>(v);
    }
}

BER_VECTOR_CLONES void AddNoise(std::span<float> samples, std::span<const float> noise) {
    assert(noise.size() >= samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] += noise[i];
}

BER_VECTOR_CLONES void Clip(std::span<float> samples) {
    for (float& s : samples) s = ClipFast(s);
}
