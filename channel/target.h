// A partial-response target: the noiseless sample that a detector expects
// from the precoded bits, sum over j of Taps[j] x[k - j] with x = 2c - 1 the
// write current (+1 or -1), at LevelPerTap display units per tap unit. PR4,
// 1 - D^2, keeps the levels -100, 0 and +100 of the ideal channel.
//
// Every target is monic (Taps[0] = 1): the designed targets are found under
// that constraint (DesignEqualiser in channel/equaliser.h), which leaves the noise at the
// detector's input as small as the equaliser can make it for a given first
// tap, where the unit-energy constraint would spend part of it on shaping
// the signal's scale.
//
// The precoder turns data bits b into the written bits c: c[k] = b[k] xor
// c[k - j] for every j whose bit is set in Precoder. Each fixed target takes
// the one of 1/(1 xor D), 1/(1 xor D^2) and none whose error events cost
// the fewest data errors by the union bound (ber/theory/error_events.h):
// 1/(1 xor D^2) for PR4 and EPR4 (a closed event costs two errors, where
// it begins and ends, and EPR4's does as well as without one, 2.2e-4 against
// 3.6e-4 with its taps modulo 2 at 12 dB), 1/(1 xor D) for E2PR4 (2.8e-7
// against 4.2e-7 without one at 12 dB). The designed targets have none
// (c = b): their taps are not whole numbers, and no precoder is theirs by
// construction.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr double LevelPerTap = 50;
inline constexpr int MaxTargetTaps = 6;
inline constexpr int MinDesignedTaps = 3;

enum class TargetKind { Pr4, Epr4, E2pr4, Designed };

struct Target {
    TargetKind Kind = TargetKind::Pr4;
    // The taps, Taps[0] = 1; for a designed target those of the point's
    // design, its length its DesignedTaps before one is made.
    std::vector<double> Taps{1, 0, -1};
    unsigned Precoder = 1u << 2;  // bit j: c[k - j] enters c[k]

    bool IsPr4() const { return Kind == TargetKind::Pr4; }
    bool Designed() const { return Kind == TargetKind::Designed; }
    int Memory() const { return static_cast<int>(Taps.size()) - 1; }
    // The trellis's states, 2^Memory().
    int States() const { return 1 << Memory(); }
};

Target Pr4Target();
Target Epr4Target();
Target E2pr4Target();
// A target of `taps` taps to be designed for the channel, its taps until
// then the first `taps` of PR4's extended by zeros.
Target DesignedTarget(int taps);

// The Viterbi detector's decision delay unless told, in bits. PR4 keeps the
// 32 bits its counts have always had. For the others it is the shortest
// delay at which the paths still unmerged add less than a tenth of the rate
// where the union bound is 1e-12 (ChooseDecisionDelay in
// ber/theory/error_events.h: 42 bits for EPR4, 17 for E2PR4), rounded up
// with room to spare, since that search counts the unmerged paths only as
// far as the closed events' minimum distance; a designed target takes
// EPR4's, which the designs at densities 1.5 to 3.5 meet.
int DefaultViterbiDelay(const Target& target);

// "pr4", "epr4", "e2pr4" or "gpr:N" (N from 3 to 6); nothing for anything
// else.
std::optional<Target> ParseTarget(std::string_view text);
// The name ParseTarget reads back.
std::string TargetName(const Target& target);
// The taps as people read them: "1 - D^2", "1 + D - D^2 - D^3", or the
// designed numbers "1 + 0.73 D - ...".
std::string TargetPolynomial(const Target& target);
