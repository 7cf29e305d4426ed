// The kernels that run a bundle of blocks side by side, one block to a
// vector lane (ber/blocks/bundle.h): the precoder, the clean channel, the
// three detectors, the error words and the margins' candidates. Within a
// block each detector is a chain from one sample to the next; across blocks
// there is none, so a vector of 4, 8 or 16 lanes steps that many blocks at
// once.
//
// The lane layout is that of ber/noise/philox_lanes.h: element (k, l) of an
// array, lane l's k-th sample, word or decision, lies at k * lanes + l, and
// lane l's bit s is bit s mod 32 of element (s / 32, l). Each kernel gives,
// lane by lane, exactly the bits of its one-block counterpart; a set of
// lanes (Simd) that the processor lacks must not be asked for.
#pragma once

#include "ber/noise/philox_lanes.h"
#include "ber/noise/simd.h"

#include <array>
#include <cstdint>
#include <span>

namespace lanes {

// The precoder of ber/sources/bit_channel.h from the zero state, on `words`
// words of every lane.
void Precode(const std::uint32_t* data, std::uint32_t* precoded, int words, Simd simd);

// The clean channel (Pr4Received): turns the noise of samples first ...
// first + steps - 1, `first` and `steps` multiples of WordBits, into the
// received samples, in place, from every lane's precoded bits.
void CleanChannel(const std::uint32_t* precoded, int first, int steps, float* samples, Simd simd);

// The sliding window's state in every lane: its centre.
struct SlidingState {
    alignas(64) std::int32_t Center[MaxLanes] = {};
};

// The Viterbi detector's state in every lane: each trellis (the even and
// the odd samples) with the difference of its path metrics and its two
// survivors, 64 bits each as two words (low, high).
struct ViterbiState {
    alignas(64) std::int32_t Metric[2][MaxLanes] = {};
    alignas(64) std::uint32_t Survivor[2][2][2][MaxLanes] = {};  // [trellis][state][low, high]
};

// The detectors on `steps` samples, a multiple of WordBits, that continue
// each lane's stream, the first at an even position. Their decisions go to
// `decisions` as words, a bit a sample: the sliding window's and the
// threshold's for their own samples; the Viterbi detector's are the data
// bits of its best survivor `depth` steps of its trellis back (0 to 63), so
// that decision s is the one ViterbiDetector with delay 2 depth or 2 depth + 1
// makes for position s - 2 depth. With `comparisons`, the Viterbi detector
// also writes each step's comparison at state 0 there (as ViterbiDetector's
// Decide does).
void SlidingWindow(const float* samples, int steps, SlidingState& state, std::uint32_t* decisions, Simd simd);
void Threshold(const float* samples, int steps, std::uint32_t* decisions, Simd simd);
void Viterbi(const float* samples, int steps, ViterbiState& state, int depth, std::uint32_t* decisions,
             std::int32_t* comparisons, Simd simd);

// The errors of `words` words of every lane: element (w, l) of `errors` is
// lane l's sent word w of `sent` xor its decisions for the same places,
// which lie `offset` bits later in `decided` (a word further on must be
// there to read where offset is not a whole number of words); bit l of
// rows[w] is set where lane l has an error in word w.
void ErrorWords(const std::uint32_t* sent, const std::uint32_t* decided, int offset, int words,
                std::uint32_t* errors, std::uint32_t* rows, Simd simd);

// The margins' candidates (ber/counting/margins.cpp), over `steps` samples from a
// word's first bit: bit k L + l of `flags` (64 to a word) set where the
// margin of lane l's step k may lie below `limit` (below `below` display
// units, for the threshold), for the steps k < ends[l] only; it may err to
// the safe side. `flags` holds the bits of whole words of steps.
void ViterbiCandidates(const std::int32_t* comparisons, const std::uint32_t* precoded, const std::uint32_t* data,
                       int steps, std::int32_t limit, const std::int32_t* ends, std::uint64_t* flags, Simd simd);
void ThresholdCandidates(const float* samples, const std::uint32_t* data, int steps, float below,
                         const std::int32_t* ends, std::uint64_t* flags, Simd simd);

}  // namespace lanes
