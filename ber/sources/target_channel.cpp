/*
 * Turns data bits into a target's noiseless samples: PrecodeFor fills the written bits, which
 * TargetLevels then weighs with the taps.
 */
#include "ber/sources/target_channel.h"

void PrecodeFor(const Target& target, std::span<const std::uint8_t> data, std::span<std::uint8_t> written) {
    const int m = target.Memory();
    for (std::size_t k = 0; k < data.size(); ++k) {
        std::uint8_t c = data[k];
        for (int j = 1; j <= m; ++j) {
            if ((target.Precoder & (1u << j)) && k >= static_cast<std::size_t>(j)) c ^= written[k - j];
        }
        written[k] = c;
    }
}

void TargetLevels(const Target& target, std::span<const std::uint8_t> written, std::size_t first,
                  std::span<float> out) {
    const std::size_t taps = target.Taps.size();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t k = first + i;
        double level = 0;
        for (std::size_t j = 0; j < taps; ++j) {
            const int c = j <= k ? written[k - j] : 0;
            // A bit counts as +1 or -1, so one before the stream adds -Taps[j], not nothing: taps
            // 1, 0, -1 with written[0] = 1 give level 2 at k = 0.
            level += target.Taps[j] * (2 * c - 1);
        }
        out[i] = static_cast<float>(LevelPerTap * level);
    }
}
