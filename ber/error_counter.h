// The error counter: bit errors and error events of one detector over a
// stretch of bits. Detectors with memory make errors in bursts (the Viterbi
// detector's come in pairs two bits apart, the sliding window's while the
// window finds the signal again), so errors at most EventGap bits after the
// previous error belong to its event.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int EventGap = 8;

struct ErrorTally {
    std::uint64_t Errors = 0;
    std::uint64_t Events = 0;

    ErrorTally& operator+=(const ErrorTally& other) {
        Errors += other.Errors;
        Events += other.Events;
        return *this;
    }
};

// Compares the decided bits with the sent ones.
ErrorTally CountErrors(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> decided);
