// The Lorentzian channel at bit rate (channel/recording.h): the readback of
// the precoded bits through the front end at the bit instants, each
// transition moved by its own jitter, the noise (white, or coloured by a
// Butterworth front end), and the equaliser, whose output the detectors
// decide as they decide the ideal channel's samples.
//
// Streams and indices: the readback sample r[j] is taken at bit instant j
// (plus the sampling phase); noise sample i of the block is added to
// r[i + Lead], and the equalised sample y[k] = sum over i of w[i]
// r[k + Lead - i] carries data bit k, as the ideal channel's sample k does.
// The equaliser's first inputs in a block, r[j] for j < Lead, have no noise.
// Transition q (between bit cells q - 1 and q) moves by Jitter times normal
// number q of the block, drawn as noise sample q is but from the Jitter and
// JitterTail streams.
#pragma once

#include "ber/noise/philox.h"
#include "channel/equaliser.h"
#include "channel/recording.h"

#include <cstdint>
#include <span>
#include <vector>

// How far past a sample the Lorentzian channel reads the precoded bits: the
// equaliser's lead and the readback's span, and the transition after them.
inline constexpr int LorentzianReach = (MaxEqualiserTaps - 1) / 2 + MaxReadbackReach + 2;

class LorentzianChannel {
public:
    LorentzianChannel(const ReadChannel& channel, const Equaliser& equaliser, double samplingPhase);

    // Starts a block: draws its transitions' jitter and fills the
    // equaliser's memory with the readback before the first noise.
    // `precoded` holds the block's precoded bits, one a byte, and reaches
    // LorentzianReach past its last sample.
    void StartBlock(RandomKey key, std::uint64_t block, std::span<const std::uint8_t> precoded);

    // The equalised samples first ... first + out.size() - 1, the next ones
    // of the block, with noise[i] the block's noise sample first + i.
    void Samples(std::span<const std::uint8_t> precoded, std::size_t first, std::span<const float> noise,
                 std::span<float> out);

private:
    // The jitter-free readback r[j], j = first ..., into out.
    void Readback(std::span<const std::uint8_t> precoded, std::int64_t first, std::span<float> out);
    // Adds what the jitter moves into r[first ... first + out.size() - 1].
    void AddJitter(std::span<const std::uint8_t> precoded, std::int64_t first, std::span<float> out);

    int lead_;
    int reach_;        // ReadbackReach: K
    int jitterReach_;  // JitterReach
    double density_, phase_;
    TransitionPulse pulse_;  // a transition's response through the front end
    // With jitter and a front end, that response tabulated about the samples
    // the jitter reaches, from movedStart_ bit periods on.
    std::vector<float> moved_;
    double movedStart_ = 0;
    float jitter_;
    // p[m] for m = K down to -K; or, sampled at the bit instants through a
    // front end of no phase (none or the ideal low-pass), where
    // p[-m] = -p[m] and p[0] = 0, only p[1] ... p[K].
    std::vector<float> readbackTaps_;
    bool antisymmetric_;
    std::vector<float> equaliserTaps_;  // w[i], i = N - 1 down to 0
    // h(d + 1/2 + phase) for d = -J - 1 ... J, J = JitterReach: the
    // jitter-free pulse of a transition d bits before the sample.
    std::vector<float> transition_;
    std::vector<float> bits_;          // precoded bits as numbers, for the readback
    std::vector<float> input_;         // the equaliser's memory, then this pass's readback
    std::vector<float> displacement_;  // each transition's jitter, bit periods
    std::vector<float> signs_, moves_;  // the transitions that reach a pass, and their jitter
    // The front end's noise colouring, taps newest input last (empty for
    // white noise), and its memory of white samples.
    std::vector<float> colouring_, white_, coloured_;
};

// What a point of the Lorentzian channel ran with: the equaliser designed
// for its noise, and the channel's matched-filter distance.
struct LorentzianPoint {
    Equaliser Design;
    double ContinuousTimeDistance = 0;
    double Jitter = 0;
};
