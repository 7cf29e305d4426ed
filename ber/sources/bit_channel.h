// The PR4 (1 - D^2) channel at bit rate: one sample a bit, taken at the bit
// instant, the same channel as the scope's frame without its 16-fold
// oversampling. Data bits b pass the 1/(1 xor D^2) precoder, c[k] = b[k] xor
// c[k - 2]; the sample of bit k is 100 (c[k] - c[k - 2]) plus noise plus the
// faults, clipped to +-158 last. The stages run in that order, each over a
// span of samples.
#pragma once

#include <cstdint>
#include <span>

// The precoder from the zero state, on bits packed 64 to a word (bit k in
// bit k mod 64 of word k / 64).
void Precode(std::span<const std::uint64_t> data, std::span<std::uint64_t> precoded);

// The noise-free samples of bits first ... first + out.size() - 1 at their bit
// instants, 100 (c[k] - c[k - 2]), with c before bit 0 taken as 0; c one a
// byte.
void Pr4Levels(std::span<const std::uint8_t> precoded, std::size_t first, std::span<float> out);

// The same, sampled off the bit instants through `taps` (SamplingTaps): the
// sample of bit k is the sum over j of taps[j + 32] c[k - j], j = -32 ... 32,
// with c before bit 0 taken as 0. `precoded` must reach 32 bits past the
// last sample.
void Pr4PhaseLevels(std::span<const std::uint8_t> precoded, std::size_t first,
                    std::span<const double> taps, std::span<float> out);

// The clean channel in one sweep: Pr4Levels plus the noise, clipped.
void Pr4Received(std::span<const std::uint8_t> precoded, std::size_t first,
                 std::span<const float> noise, std::span<float> out);

// Adds the noise to the samples.
void AddNoise(std::span<float> samples, std::span<const float> noise);

// Clips every sample to +-158.
void Clip(std::span<float> samples);
