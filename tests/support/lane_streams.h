// Streams of a target's ideal channel for tests of detectors in the vector
// lanes: each lane its own random written bits, the target's levels plus
// noise, kept one stream a lane for the one-block reference and interleaved
// as a bundle lays them out (step k of lane l at k * lanes + l), with the
// data bits the precoder would have written so.
#pragma once

#include "ber/sources/target_channel.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace lane_streams {

struct Streams {
    std::vector<std::vector<float>> Samples;        // a lane's stream
    std::vector<std::vector<std::uint8_t>> Sent;    // a lane's data bits
    std::vector<float> Interleaved;                 // the bundle's layout
};

// `noise(random)` gives each next noise sample of a lane.
template <typename Noise>
Streams Make(const Target& target, int lanes, int steps, std::mt19937& random, Noise noise) {
    const auto l0 = static_cast<std::size_t>(lanes), n = static_cast<std::size_t>(steps);
    Streams s{std::vector<std::vector<float>>(l0, std::vector<float>(n)),
              std::vector<std::vector<std::uint8_t>>(l0, std::vector<std::uint8_t>(n)), std::vector<float>(n * l0)};
    for (std::size_t l = 0; l < l0; ++l) {
        std::vector<std::uint8_t> written(n);
        for (auto& c : written) c = static_cast<std::uint8_t>(random() & 1);
        std::vector<float>& stream = s.Samples[l];
        TargetLevels(target, written, 0, stream);
        for (std::size_t k = 0; k < n; ++k) {
            std::uint8_t b = written[k];
            for (int j = 1; j <= target.Memory(); ++j) {
                if ((target.Precoder & (1u << j)) && k >= static_cast<std::size_t>(j)) b ^= written[k - static_cast<std::size_t>(j)];
            }
            s.Sent[l][k] = b;
        }
        for (std::size_t k = 0; k < n; ++k) {
            stream[k] += noise(random);
            s.Interleaved[k * l0 + l] = stream[k];
        }
    }
    return s;
}

}  // namespace lane_streams
