// Streams of a target's ideal channel for tests of detectors in the vector
// lanes: each lane its own random written bits, the target's levels plus
// noise, kept one stream a lane for the one-block reference and interleaved
// as a bundle lays them out (step k of lane l at k * lanes + l), with the
// data bits the precoder would have written so; and the lanes' decisions
// held to a one-block reference on those streams.
#pragma once

#include "ber/detectors/detectors.h"
#include "ber/sources/target_channel.h"

#include <gtest/gtest.h>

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

// Whether the lanes' decisions, a bundle's words (bit k of lane l at word
// k / 32, place l), are the reference's on every lane's stream, from a
// detector `make()` gives afresh for each lane; `errors` gets the
// reference's wrong bits against those sent, past its first delay + 64.
template <typename Make>
testing::AssertionResult DecideAsTheReference(const Streams& s, const std::vector<std::uint32_t>& decisions,
                                              int delay, Make make, int& errors) {
    const std::size_t lanes = s.Samples.size();
    errors = 0;
    for (std::size_t l = 0; l < lanes; ++l) {
        const std::vector<float>& stream = s.Samples[l];
        std::vector<std::uint8_t> want(stream.size());
        make().Decide(stream, want.data());
        for (std::size_t k = 0; k < stream.size(); ++k) {
            const std::uint32_t word = decisions[k / 32 * lanes + l];
            if (((word >> (k % 32)) & 1u) != want[k]) {
                return testing::AssertionFailure() << "lane " << l << ", step " << k;
            }
        }
        for (std::size_t k = static_cast<std::size_t>(delay) + 64; k < stream.size(); ++k) {
            errors += want[k] != s.Sent[l][k - static_cast<std::size_t>(delay)];
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace lane_streams
