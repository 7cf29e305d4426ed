/*
 * Carries many independent bit streams from data bits to decisions at once, one stream to a vector
 * lane. Data bits are precoded, the clean channel adds pulse levels to the noise already in the
 * sample array, a detector turns samples into decision words, and later passes compare those words
 * with the sent ones or flag steps of small margin. The loops are templates over a lane type V; a
 * macro makes one set of entry points from them per instruction set, and the public functions pick
 * a set by `simd`. Only the sliding window and the Viterbi detector carry state between calls.
 */
#include "ber/detectors/lane_kernels.h"

#include "ber/detectors/detectors.h"
#include "ber/noise/lane_vectors.h"
#include "channel/decision.h"

#include <cassert>
#include <utility>

// The kernels' templates pass vectors by value between functions that
// every entry point inlines into itself, so the calling convention that
// GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

namespace {

// f.operator()<J>() for J = 0 ... N - 1, in order: the 32 steps of a word
// written out, so that each knows its bit and its trellis at compile time.
template <typename F, int... J>
inline void UnrollSequence(F& f, std::integer_sequence<int, J...>) {
    (f.template operator()<J>(), ...);
}
// Inside, `f` is an lvalue, so one and the same lambda object serves all N steps, and what it
// captures by reference (`bits`, `center`, the trellises) passes from step J to step J + 1.
template <int N, typename F>
inline void Unroll(F&& f) {
    UnrollSequence(f, std::make_integer_sequence<int, N>{});
}


// Within a word, c[k] is the xor of b[k], b[k - 2], ...: a prefix xor over
// each interleave; then the carry of the last word's last even and odd bits.
template <typename V>
void PrecodeLoop(const std::uint32_t* data, std::uint32_t* precoded, int words) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    // Bits 0, 2, ... 30 belong to the even interleave and bits 1, 3, ... 31 to the odd one. The
    // masks keep the carry of one out of the other.
    const Int even = V::Splat(0x55555555), odd = V::Splat(static_cast<std::int32_t>(0xAAAAAAAAu));
    Int last = V::Splat(0);
    for (int w = 0; w < words; ++w) {
        Int x = V::Load(AsInts(data + w * L));
        // Each shift doubles the reach of the xor while staying within an interleave, as every
        // distance is even. A word with only bit 0 set grows to 0x5, 0x55, 0x5555 and at last
        // 0x55555555: that one bit flips every later even position.
        x = V::Xor(x, V::template ShiftLeft<2>(x));
        x = V::Xor(x, V::template ShiftLeft<4>(x));
        x = V::Xor(x, V::template ShiftLeft<8>(x));
        x = V::Xor(x, V::template ShiftLeft<16>(x));
        // Bit 30 of `last` is the final even bit. Shifted into the sign place and smeared by the
        // arithmetic shift, it becomes all ones or all zeros, so a carry of 1 flips the whole even
        // interleave of this word. Bit 31, the final odd bit, is in the sign place already.
        const Int evenCarry = V::And(V::template ShiftRightArith<31>(V::template ShiftLeft<1>(last)), even);
        const Int oddCarry = V::And(V::template ShiftRightArith<31>(last), odd);
        last = V::Xor(x, V::Xor(evenCarry, oddCarry));
        V::Store(AsInts(precoded + w * L), last);
    }
}

template <typename V, int J>
inline typename V::Mask HasBit(typename V::Int words) {
    // The shift is done unsigned because J reaches 31, the sign bit of the lane.
    return V::Test(words, V::Splat(static_cast<std::int32_t>(1u << J)));
}

// ClipFast(float(c[k] - c[k - 2]) * 100 + noise): the level as the
// difference of two selected amplitudes, which is the same float.
template <typename V>
void CleanChannelLoop(const std::uint32_t* precoded, int first, int steps, float* samples) {
    using Int = typename V::Int;
    using Float = typename V::Float;
    constexpr int L = V::Lanes;
    const Float amplitude = V::SplatF(static_cast<float>(PulseAmplitude)), zero = V::SplatF(0.0f);
    const Float low = V::SplatF(-ClipLimit), high = V::SplatF(ClipLimit);
    const int firstWord = first / WordBits;
    // Bits 0 and 1 of a word need c[k - 2] from the word before it, so a call that starts
    // mid-stream reads one precoded word ahead of its range; at the start of the stream the zero
    // state stands in. `precoded` is indexed from the start of the stream, `samples` from step
    // `first`.
    Int before = firstWord == 0 ? V::Splat(0) : V::Load(AsInts(precoded + (firstWord - 1) * L));
    for (int w = 0; w < steps / WordBits; ++w) {
        const Int now = V::Load(AsInts(precoded + (firstWord + w) * L));
        float* out = samples + w * WordBits * L;
        Unroll<WordBits>([&]<int J>() {
            const auto c = HasBit<V, J>(now);
            // Step 0 takes bit 30 of the previous word, step 1 its bit 31, and step 2 bit 0 of
            // this word. The modulo keeps the bit index in range in the arm that is not chosen,
            // which is still compiled.
            const auto c2 = J >= 2 ? HasBit<V, (J + WordBits - 2) % WordBits>(now)
                                   : HasBit<V, (J + WordBits - 2) % WordBits>(before);
            // The level is the amplitude, zero or minus the amplitude: equal bits two places apart
            // cancel exactly.
            const Float level = V::SubF(V::SelectF(c, amplitude, zero), V::SelectF(c2, amplitude, zero));
            const Float v = V::AddF(level, V::LoadF(out + J * L));
            V::StoreF(out + J * L, V::MinF(V::MaxF(v, low), high));
        });
        before = now;
    }
}

// SlideWindow on every lane: the decision |centre - f| >= 50, then the
// centre moved just far enough to put f on the window's edge, which is
// max(min(centre, f + 100), f - 100).
template <typename V>
void SlidingLoop(const float* samples, int steps, SlidingState& state, std::uint32_t* decisions) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    // The lanes compare with a strict less-than, so the threshold is lowered by one: for whole
    // numbers, 49 < |centre - f| is the same as |centre - f| >= 50.
    const Int half = V::Splat(WindowHalfWidth), below = V::Splat(DecisionThreshold - 1);
    Int center = V::Load(state.Center);
    for (int w = 0; w < steps / WordBits; ++w) {
        Int bits = V::Splat(0);
        const float* in = samples + w * WordBits * L;
        Unroll<WordBits>([&]<int J>() {
            const Int f = V::Truncate(V::LoadF(in + J * L));
            // The decision must read the centre as the previous sample left it, so it comes before
            // the update below.
            bits = V::OrWhere(bits, V::Less(below, V::Abs(V::Sub(center, f))), V::Splat(1 << J));
            // With a half-width of 100 and a centre of 0, f = 40 gives max(min(0, 140), -60) = 0
            // and the centre stays, while f = 130 gives max(min(0, 230), 30) = 30.
            center = V::Max(V::Min(center, V::Add(f, half)), V::Sub(f, half));
        });
        V::Store(AsInts(decisions + w * L), bits);
    }
    // The centre goes back to the caller's state, so that the next call continues the same
    // streams.
    V::Store(state.Center, center);
}

// |truncated sample| >= 50 is |sample| >= 50.
template <typename V>
void ThresholdLoop(const float* samples, int steps, std::uint32_t* decisions) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    const auto threshold = V::SplatF(static_cast<float>(DecisionThreshold));
    for (int w = 0; w < steps / WordBits; ++w) {
        Int bits = V::Splat(0);
        const float* in = samples + w * WordBits * L;
        Unroll<WordBits>([&]<int J>() {
            // Truncation towards zero cannot carry a magnitude across a whole number: 49.9 becomes
            // 49 and 50.0 stays 50. The comparison can therefore be made on the floats, with no
            // conversion.
            bits = V::OrWhere(bits, V::AtLeastF(V::AbsF(V::LoadF(in + J * L)), threshold), V::Splat(1 << J));
        });
        V::Store(AsInts(decisions + w * L), bits);
    }
}

// ViterbiDetector's step (ber/detectors/detectors.cpp) on every lane: with d the
// metric of state 1 less that of state 0 and q the fixed-point sample, the
// path falling into state 0 measures fall = d + Half + q against 0, the one
// rising into state 1 rise = Half - q against d. Survivors are kept to the
// bits the decision reads: 32 while depth < 32 (Wide false), else 64.
template <typename V, bool Wide, bool Record>
void ViterbiLoop(const float* samples, int steps, ViterbiState& state, int depth, std::uint32_t* decisions,
                 std::int32_t* comparisons) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    constexpr auto Half = static_cast<std::int32_t>(DecisionThreshold * ViterbiDetector::MetricScale);
    struct Trellis {
        Int d, s0, s1, h0, h1;  // h0, h1: the survivors' high words
    };
    // Entry 0 takes the even samples and entry 1 the odd ones. J % 2 picks the right one only
    // because a word holds an even number of steps and each call starts at an even position.
    Trellis t[2];
    // The high words are loaded and stored in the narrow form too, but there they pass through
    // unshifted. A stream therefore has to keep its depth on one side of 32 from its first call to
    // its last, or the wide form would read high words that do not match the low ones.
    for (int p = 0; p < 2; ++p) {
        t[p].d = V::Load(state.Metric[p]);
        t[p].s0 = V::Load(AsInts(state.Survivor[p][0][0]));
        t[p].s1 = V::Load(AsInts(state.Survivor[p][1][0]));
        t[p].h0 = V::Load(AsInts(state.Survivor[p][0][1]));
        t[p].h1 = V::Load(AsInts(state.Survivor[p][1][1]));
    }
    const Int half = V::Splat(Half), zero = V::Splat(0), one = V::Splat(1);
    const auto scale = V::SplatF(ViterbiDetector::MetricScale);
    // The bit is counted within whichever word `best` comes from: depth 5 reads bit 5 of the low
    // word, depth 40 bit 8 of the high one.
    const Int pick = V::Splat(static_cast<std::int32_t>(1u << (depth % WordBits)));
    for (int w = 0; w < steps / WordBits; ++w) {
        Int bits = zero;
        const float* in = samples + w * WordBits * L;
        Unroll<WordBits>([&]<int J>() {
            Trellis& tr = t[J % 2];
            const Int q = V::Round(V::MulF(V::LoadF(in + J * L), scale));
            // For d = 0 and q = -2 Half, fall is -Half and rise is 3 Half, so the path from state
            // 1 falls into state 0 and nothing rises. The new d is min(3 Half, 0) - min(-Half, 0)
            // = Half: state 1 is now the dearer one.
            const Int fall = V::Add(tr.d, V::Add(half, q));
            const Int rise = V::Sub(half, q);
            // Both comparisons use the old d, so they must be made before it is replaced. They are
            // strict, so on a tie the path that stays in its state wins.
            const auto falls = V::Less(fall, zero);
            const auto rises = V::Less(rise, tr.d);
            tr.d = V::Sub(V::Min(rise, tr.d), V::Min(fall, zero));
            // Either state may take over the other's survivor, so both shifted words are formed
            // before s0 or s1 is overwritten.
            const Int stay0 = V::template ShiftLeft<1>(tr.s0), stay1 = V::template ShiftLeft<1>(tr.s1);
            if constexpr (Wide) {
                // The bit that leaves the top of the low word enters the bottom of the high one.
                // This reads s0 and s1 as they were before this step, so it has to precede their
                // update below.
                const Int high0 = V::Or(V::template ShiftLeft<1>(tr.h0), V::template ShiftRight<31>(tr.s0));
                const Int high1 = V::Or(V::template ShiftLeft<1>(tr.h1), V::template ShiftRight<31>(tr.s1));
                tr.h0 = V::Select(falls, high1, high0);
                tr.h1 = V::Select(rises, high0, high1);
            }
            // A path that changes state decodes a data 1 and one that stays a data 0, matching the
            // precoder, where b[k] is c[k] xor c[k - 2]. The newest bit is bit 0, so bit n is the
            // decision n trellis steps back.
            tr.s0 = V::Select(falls, V::Or(stay1, one), stay0);
            tr.s1 = V::Select(rises, V::Or(stay0, one), stay1);
            if constexpr (Record) V::Store(comparisons + (w * WordBits + J) * L, fall);
            // State 1 is the better where its metric is the lower.
            const auto best1 = V::Less(tr.d, zero);
            // On equal metrics d is 0 and state 0 is read. Bit `depth` of the survivor is older
            // than this step by that many steps of its own trellis, hence twice as many samples.
            const Int best = Wide ? V::Select(best1, tr.h1, tr.h0) : V::Select(best1, tr.s1, tr.s0);
            bits = V::OrWhere(bits, V::Test(best, pick), V::Splat(1 << J));
        });
        V::Store(AsInts(decisions + w * L), bits);
    }
    for (int p = 0; p < 2; ++p) {
        V::Store(state.Metric[p], t[p].d);
        V::Store(AsInts(state.Survivor[p][0][0]), t[p].s0);
        V::Store(AsInts(state.Survivor[p][1][0]), t[p].s1);
        V::Store(AsInts(state.Survivor[p][0][1]), t[p].h0);
        V::Store(AsInts(state.Survivor[p][1][1]), t[p].h1);
    }
}

// The decided bits, `offset` places on, against the sent ones.
template <typename V>
void ErrorWordsLoop(const std::uint32_t* sent, const std::uint32_t* decided, int offset, int words,
                    std::uint32_t* errors, std::uint32_t* rows) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    // An offset of 70 gives skip 2 and shift 6: word w is made of the upper 26 bits of decided
    // word w + 2 and the lowest 6 bits of word w + 3.
    const int skip = offset / WordBits, shift = offset % WordBits;
    for (int w = 0; w < words; ++w) {
        Int d = V::Load(AsInts(decided + (w + skip) * L));
        // A whole-word offset takes the word as it is. That avoids a left shift by the full 32
        // bits and a read of one word beyond the range.
        if (shift != 0) {
            const Int next = V::Load(AsInts(decided + (w + skip + 1) * L));
            d = V::Or(V::ShiftRightBy(d, shift), V::ShiftLeftBy(next, WordBits - shift));
        }
        const Int e = V::Xor(d, V::Load(AsInts(sent + w * L)));
        V::Store(AsInts(errors + w * L), e);
        // Testing e against itself marks the lanes with any bit set, so a caller can pass over
        // words whose row is zero.
        rows[w] = V::Bits(V::Test(e, e));
    }
}

// Puts a step's lanes' flags into the flag words.
inline void PutFlags(std::uint64_t* flags, int L, int k, std::uint32_t lanes) {
    // The lane counts 4, 8 and 16 divide 64, so a step's flags never straddle two words. With 8
    // lanes, step 9 starts at bit 72, which is bit 8 of flag word 1. The bits are or-ed in, so the
    // caller has to clear the words first.
    const int bit = k * L;
    flags[bit / 64] |= std::uint64_t{lanes} << (bit % 64);
}

// The untied Viterbi margin (ber/counting/margins.cpp): the comparison at the sent
// state, taken the other way round where the sent path changed state.
template <typename V>
void ViterbiCandidatesLoop(const std::int32_t* comparisons, const std::uint32_t* precoded,
                           const std::uint32_t* data, int steps, std::int32_t limit, const std::int32_t* ends,
                           std::uint64_t* flags) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    // In the detector's terms the comparison at state 1, rise - d, equals 2 Half - fall. That is
    // how subtracting from a constant turns the recorded state 0 comparison into the one for state
    // 1.
    const Int minDistance = V::Splat(ViterbiDetector::MinDistanceMetric), zero = V::Splat(0);
    const Int below = V::Splat(limit), end = V::Load(ends);
    // Steps are rounded up to whole words, 40 steps making 2 words, so the inputs must be readable
    // to the end of the last word. Steps past a lane's end are computed and then masked out by
    // `end`.
    const int words = (steps + WordBits - 1) / WordBits;
    for (int i = 0; i < words * WordBits * L / 64; ++i) flags[i] = 0;
    for (int w = 0; w < words; ++w) {
        const Int inOne = V::Load(AsInts(precoded + w * L)), changed = V::Load(AsInts(data + w * L));
        Unroll<WordBits>([&]<int J>() {
            const int k = w * WordBits + J;
            const Int comparison = V::Load(comparisons + k * L);
            // The precoded bit is the state the sent path is in after step k, which selects the
            // comparison that decided about that path.
            const Int other = V::Select(HasBit<V, J>(inOne), V::Sub(minDistance, comparison), comparison);
            // The comparison is positive when staying wins. Negated where the sent path changed
            // state, the margin is positive when the sent branch won and negative when it lost, so
            // errors lie below any positive limit as well.
            const Int margin = V::Select(HasBit<V, J>(changed), V::Sub(zero, other), other);
            const auto low = V::BothMasks(V::Less(margin, below), V::Less(V::Splat(k), end));
            PutFlags(flags, L, k, V::Bits(low));
        });
    }
}

// Flags the steps whose sample lies less than `limit` on the right side of the threshold, or on
// the wrong side of it.
template <typename V>
void ThresholdCandidatesLoop(const float* samples, const std::uint32_t* data, int steps, float limit,
                             const std::int32_t* ends, std::uint64_t* flags) {
    using Int = typename V::Int;
    using Float = typename V::Float;
    constexpr int L = V::Lanes;
    const Float boundary = V::SplatF(static_cast<float>(DecisionThreshold)), zero = V::SplatF(0.0f);
    const Float below = V::SplatF(limit);
    const Int end = V::Load(ends);
    const int words = (steps + WordBits - 1) / WordBits;
    for (int i = 0; i < words * WordBits * L / 64; ++i) flags[i] = 0;
    for (int w = 0; w < words; ++w) {
        const Int sent = V::Load(AsInts(data + w * L));
        Unroll<WordBits>([&]<int J>() {
            const int k = w * WordBits + J;
            const Float beyond = V::SubF(V::AbsF(V::LoadF(samples + k * L)), boundary);
            // A sent 1 should exceed the threshold in magnitude and a sent 0 stay under it. For
            // |sample| = 47 the margin is -3 if a 1 was sent and 3 if a 0 was; a limit of 5 flags
            // both.
            const Float toward = V::SelectF(HasBit<V, J>(sent), beyond, V::SubF(zero, beyond));
            const auto low = V::BothMasks(V::LessF(toward, below), V::Less(V::Splat(k), end));
            PutFlags(flags, L, k, V::Bits(low));
        });
    }
}

// Every kernel for one set of lanes, each an entry point that inlines the
// lane operations (which carry the instruction set) into itself.
#define BER_LANE_KERNELS(Suffix, Target, V)                                                                   \
    Target __attribute__((flatten)) void Precode##Suffix(const std::uint32_t* data, std::uint32_t* precoded,          \
                                                 int words) {                                                 \
        PrecodeLoop<V>(data, precoded, words);                                                                \
    }                                                                                                         \
    Target __attribute__((flatten)) void CleanChannel##Suffix(const std::uint32_t* precoded, int first, int steps,    \
                                                      float* samples) {                                       \
        CleanChannelLoop<V>(precoded, first, steps, samples);                                                 \
    }                                                                                                         \
    Target __attribute__((flatten)) void Sliding##Suffix(const float* samples, int steps, SlidingState& state,        \
                                                 std::uint32_t* decisions) {                                  \
        SlidingLoop<V>(samples, steps, state, decisions);                                                     \
    }                                                                                                         \
    Target __attribute__((flatten)) void Threshold##Suffix(const float* samples, int steps, std::uint32_t* decisions) { \
        ThresholdLoop<V>(samples, steps, decisions);                                                          \
    }                                                                                                         \
    Target __attribute__((flatten)) void Viterbi##Suffix(const float* samples, int steps, ViterbiState& state,        \
                                                 int depth, std::uint32_t* decisions,                         \
                                                 std::int32_t* comparisons) {                                 \
        if (depth >= WordBits) {                                                                              \
            if (comparisons) {                                                                                \
                ViterbiLoop<V, true, true>(samples, steps, state, depth, decisions, comparisons);             \
            } else {                                                                                          \
                ViterbiLoop<V, true, false>(samples, steps, state, depth, decisions, nullptr);                \
            }                                                                                                 \
        } else if (comparisons) {                                                                             \
            ViterbiLoop<V, false, true>(samples, steps, state, depth, decisions, comparisons);                \
        } else {                                                                                              \
            ViterbiLoop<V, false, false>(samples, steps, state, depth, decisions, nullptr);                   \
        }                                                                                                     \
    }                                                                                                         \
    Target __attribute__((flatten)) void ErrorWords##Suffix(const std::uint32_t* sent,                      \
                                                            const std::uint32_t* decided, int offset,         \
                                                            int words, std::uint32_t* errors,                 \
                                                            std::uint32_t* rows) {                            \
        ErrorWordsLoop<V>(sent, decided, offset, words, errors, rows);                                        \
    }                                                                                                         \
    Target __attribute__((flatten)) void ViterbiCandidates##Suffix(                                                  \
        const std::int32_t* comparisons, const std::uint32_t* precoded, const std::uint32_t* data, int steps, \
        std::int32_t limit, const std::int32_t* ends, std::uint64_t* flags) {                                 \
        ViterbiCandidatesLoop<V>(comparisons, precoded, data, steps, limit, ends, flags);                     \
    }                                                                                                         \
    Target __attribute__((flatten)) void ThresholdCandidates##Suffix(const float* samples, const std::uint32_t* data, \
                                                             int steps, float below, const std::int32_t* ends, \
                                                             std::uint64_t* flags) {                          \
        ThresholdCandidatesLoop<V>(samples, data, steps, below, ends, flags);                                 \
    }

// Each line defines all the kernels under one suffix, such as PrecodePortable, so a new kernel
// belongs in the macro to exist for every set. Outside x86-64 only the portable set is built.
BER_LANE_KERNELS(Portable, BER_NO_TARGET, Portable)
#if defined(__x86_64__)
BER_LANE_KERNELS(Sse2, BER_NO_TARGET, Sse2Lanes)
BER_LANE_KERNELS(Avx2, BER_AVX2_TARGET, Avx2Lanes)
BER_LANE_KERNELS(Avx512, BER_AVX512_TARGET, Avx512Lanes)
#endif


}  // namespace

// The carry starts at zero in every call, so a stream has to be precoded from its beginning in one
// call; a later part cannot be done by itself.
void Precode(const std::uint32_t* data, std::uint32_t* precoded, int words, Simd simd) {
    BER_DISPATCH(simd, Precode, data, precoded, words);
}

void CleanChannel(const std::uint32_t* precoded, int first, int steps, float* samples, Simd simd) {
    // The loops count whole words, steps / WordBits, so a remainder would be left unprocessed: 40
    // steps would cover only 32.
    assert(first % WordBits == 0 && steps % WordBits == 0);
    BER_DISPATCH(simd, CleanChannel, precoded, first, steps, samples);
}

// Calls on the same `state` must follow the streams in order, since each decision depends on the
// centre left by the samples before it.
void SlidingWindow(const float* samples, int steps, SlidingState& state, std::uint32_t* decisions, Simd simd) {
    assert(steps % WordBits == 0);
    BER_DISPATCH(simd, Sliding, samples, steps, state, decisions);
}

// Each sample is judged alone, so there is no state and the pieces of a stream may be taken in any
// order.
void Threshold(const float* samples, int steps, std::uint32_t* decisions, Simd simd) {
    assert(steps % WordBits == 0);
    BER_DISPATCH(simd, Threshold, samples, steps, decisions);
}

void Viterbi(const float* samples, int steps, ViterbiState& state, int depth, std::uint32_t* decisions,
             std::int32_t* comparisons, Simd simd) {
    // A depth of 64 or more has no bit in the two survivor words. Whole words also keep the even
    // and odd trellises in place from call to call. `comparisons` may be null; otherwise it
    // receives one value per step and lane.
    assert(steps % WordBits == 0 && depth >= 0 && depth < 2 * WordBits);
    BER_DISPATCH(simd, Viterbi, samples, steps, state, depth, decisions, comparisons);
}

void ErrorWords(const std::uint32_t* sent, const std::uint32_t* decided, int offset, int words,
                std::uint32_t* errors, std::uint32_t* rows, Simd simd) {
    BER_DISPATCH(simd, ErrorWords, sent, decided, offset, words, errors, rows);
}

// `comparisons` is what Viterbi recorded for these steps. It, `precoded` and `data` must all start
// at the same word of the stream, as step k indexes all three.
void ViterbiCandidates(const std::int32_t* comparisons, const std::uint32_t* precoded, const std::uint32_t* data,
                       int steps, std::int32_t limit, const std::int32_t* ends, std::uint64_t* flags, Simd simd) {
    BER_DISPATCH(simd, ViterbiCandidates, comparisons, precoded, data, steps, limit, ends, flags);
}

// `samples` and `data` must start at the same step, and a margin equal to `below` is not flagged.
void ThresholdCandidates(const float* samples, const std::uint32_t* data, int steps, float below,
                         const std::int32_t* ends, std::uint64_t* flags, Simd simd) {
    BER_DISPATCH(simd, ThresholdCandidates, samples, data, steps, below, ends, flags);
}

}  // namespace lanes
