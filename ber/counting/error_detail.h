// How the detectors erred at a point, beyond their counts: each detector's
// error events, and the margins of the two that decide by a distance. Like
// the counts, all of it is sums (and the smallest margins, in a total
// order), so it depends on the seed and the settings alone, however the
// blocks were shared among threads and processes.
#pragma once

#include "ber/counting/error_counter.h"
#include "ber/counting/margins.h"
#include "ber/detectors/detectors.h"

#include <array>
#include <cstdint>

// Whether a detector has margins: the fixed threshold and Viterbi.
constexpr bool HasMargins(DetectorKind kind) {
    return kind == DetectorKind::Threshold || kind == DetectorKind::Viterbi;
}

struct ErrorDetail {
    // With the margins' scales for noise sigma.
    explicit ErrorDetail(double sigma = 0);

    std::array<EventSpectrum, DetectorKinds> Events;
    std::array<MarginTally, DetectorKinds> Margins;  // the sliding window's stays empty

    ErrorDetail& operator+=(const ErrorDetail& other);
    void Clear();
    friend bool operator==(const ErrorDetail&, const ErrorDetail&) = default;
};

struct Cooperation;

// Adds up the details of every process of a team, so that each holds the
// sum of all; every process must call it alike (it calls the team's Sum).
void SumOverTeam(ErrorDetail& detail, const Cooperation& team);
