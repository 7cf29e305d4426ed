// The ideal channel of a target: its noiseless levels (channel/target.h,
// LevelPerTap display units per tap unit) plus white noise, one sample a bit
// at the bit instant, so that a target's detector can be studied apart from
// any equaliser. PR4's own channel is ber/bit_channel.h, which this one
// gives bit for bit for the taps 1 - D^2 (but for its clip at +-158, which is
// PR4's converter range and is not applied to the others' wider levels).
#pragma once

#include "channel/target.h"

#include <cstdint>
#include <span>

// The target's precoder from the zero state, on bits a byte: written[k] =
// data[k] xor written[k - j] for each j of target.Precoder.
void PrecodeFor(const Target& target, std::span<const std::uint8_t> data, std::span<std::uint8_t> written);

// The noiseless samples of bits first ... first + out.size() - 1: LevelPerTap
// times the sum over j of taps[j] (2 c[k - j] - 1), the bits before the
// first taken as 0.
void TargetLevels(const Target& target, std::span<const std::uint8_t> written, std::size_t first,
                  std::span<float> out);
