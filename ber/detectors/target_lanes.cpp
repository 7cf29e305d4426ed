#include "ber/detectors/target_lanes.h"

#include "ber/detectors/lane_kernels.h"
#include "ber/noise/lane_vectors.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <type_traits>

// As in lane_kernels.cpp: vectors pass by value only between functions
// that the entry points inline into themselves.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

TargetLattice::TargetLattice(const Target& target) : Memory(target.Memory()), Precoder(target.Precoder) {
    const Trellis trellis = MakeTrellis(target);
    States = trellis.States;
    for (int branch = 0; branch < 2 * States; ++branch) {
        const float level = trellis.Level[static_cast<std::size_t>(branch)];
        int u = 0;
        while (u < Levels && Level[static_cast<std::size_t>(u)] != level) ++u;
        if (u == Levels) Level[static_cast<std::size_t>(Levels++)] = level;
        LevelOf[static_cast<std::size_t>(branch)] = static_cast<std::uint8_t>(u);
        DataBit[static_cast<std::size_t>(branch)] = trellis.DataBit[static_cast<std::size_t>(branch)];
    }
    for (int bits = 0; bits < 2 * States; ++bits) {
        double level = 0;
        for (int j = 0; j <= Memory; ++j) level += target.Taps[static_cast<std::size_t>(j)] * (2 * ((bits >> j) & 1) - 1);
        Written[static_cast<std::size_t>(bits)] = static_cast<float>(LevelPerTap * level);
    }
}

bool PrecodesInLanes(const Target& target) {
    return target.Precoder == 0 || target.Precoder == 1u << 1 || target.Precoder == 1u << 2;
}

namespace {

// A table of the written bits' levels, looked up lane by lane. A gather
// costs as much as the rest of the channel's step, so on AVX-512 the table
// (2 << Memory entries, at most 64) lives in four registers and a look-up is
// two permutes and a blend.
template <typename V>
struct LevelTable {
    explicit LevelTable(const float* t) : table(t) {}
    const float* table;
};
inline Portable::Float Lookup(const LevelTable<Portable>& t, Portable::Int index) {
    return Portable::EachF([&](int l) { return t.table[index.v[l]]; });
}
#if defined(__x86_64__)
inline __m128 Lookup(const LevelTable<Sse2Lanes>& t, __m128i index) {
    alignas(16) std::int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_ps(t.table[i[0]], t.table[i[1]], t.table[i[2]], t.table[i[3]]);
}
BER_AVX2_TARGET inline __m256 Lookup(const LevelTable<Avx2Lanes>& t, __m256i index) {
    return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), t.table, index, _mm256_castsi256_ps(_mm256_set1_epi32(-1)),
                                    4);
}
template <>
struct LevelTable<Avx512Lanes> {
    BER_AVX512_TARGET explicit LevelTable(const float* t)
        : low{_mm512_loadu_ps(t), _mm512_loadu_ps(t + 16)}, high{_mm512_loadu_ps(t + 32), _mm512_loadu_ps(t + 48)} {}
    __m512 low[2], high[2];
};
BER_AVX512_TARGET inline __m512 Lookup(const LevelTable<Avx512Lanes>& t, __m512i index) {
    const __m512 low = _mm512_permutex2var_ps(t.low[0], index, t.low[1]);
    const __m512 high = _mm512_permutex2var_ps(t.high[0], index, t.high[1]);
    return _mm512_mask_blend_ps(_mm512_test_epi32_mask(index, _mm512_set1_epi32(32)), low, high);
}
#endif

// 1/(1 xor D): within a word, c[k] is the xor of b[k], b[k - 1], ..., then
// the carry of the last word's last bit.
template <typename V>
void PrecodeDLoop(const std::uint32_t* data, std::uint32_t* precoded, int words) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    Int last = V::Splat(0);
    for (int w = 0; w < words; ++w) {
        Int x = V::Load(AsInts(data + w * L));
        x = V::Xor(x, V::template ShiftLeft<1>(x));
        x = V::Xor(x, V::template ShiftLeft<2>(x));
        x = V::Xor(x, V::template ShiftLeft<4>(x));
        x = V::Xor(x, V::template ShiftLeft<8>(x));
        x = V::Xor(x, V::template ShiftLeft<16>(x));
        last = V::Xor(x, V::template ShiftRightArith<31>(last));
        V::Store(AsInts(precoded + w * L), last);
    }
}

// The window of written bits, c[k] in bit 0, slides a bit a step; its
// level is looked up.
template <typename V>
void ChannelLoop(const TargetLattice& t, const std::uint32_t* precoded, int first, int steps, float* samples) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    static_assert(sizeof(t.Written) == 64 * sizeof(float));
    const LevelTable<V> table(t.Written.data());
    const Int one = V::Splat(1), mask = V::Splat((2 << t.Memory) - 1);
    const int firstWord = first / WordBits;
    Int window = V::Splat(0);
    if (firstWord > 0) {
        const Int before = V::Load(AsInts(precoded + (firstWord - 1) * L));
        for (int j = 1; j <= t.Memory; ++j) {
            window = V::Or(window, V::ShiftLeftBy(V::And(V::ShiftRightBy(before, WordBits - j), one), j - 1));
        }
    }
    for (int w = 0; w < steps / WordBits; ++w) {
        Int rest = V::Load(AsInts(precoded + (firstWord + w) * L));
        float* out = samples + w * WordBits * L;
        for (int j = 0; j < WordBits; ++j) {
            window = V::And(V::Or(V::template ShiftLeft<1>(window), V::And(rest, one)), mask);
            rest = V::template ShiftRight<1>(rest);
            V::StoreF(out + j * L, V::AddF(Lookup(table, window), V::LoadF(out + j * L)));
        }
    }
}

// The states' metrics and survivor words between two steps. With Wide the
// survivors have 64 places, two words; else 32, the low word alone.
template <typename V, int S, bool Wide>
struct Paths {
    typename V::Float metric[S];
    typename V::Int low[S], high[S];
};

// A survivor word with `bit` (a lane's one place) set to d.
template <typename V>
inline typename V::Int Write(typename V::Int word, int d, typename V::Int bit, typename V::Int clear) {
    return d ? V::Or(word, bit) : V::And(word, clear);
}

// One step from the paths `from` to `to`, whose metrics it leaves less
// their smallest; `best` gets the survivor words of the first state that
// has it. High: the step writes its bit, `bit` (`clear` its complement),
// into the survivors' high words.
template <typename V, int S, bool Wide, bool High>
inline void Step(const TargetLattice& t, const typename V::Float* distance, const Paths<V, S, Wide>& from,
                 Paths<V, S, Wide>& to, typename V::Int bit, typename V::Int clear, typename V::Int (&best)[2]) {
    using Int = typename V::Int;
    using Float = typename V::Float;
#pragma GCC unroll 16
    for (int s = 0; s < S; ++s) {
        const int p0 = s >> 1, p1 = p0 + S / 2;
        const auto branch = static_cast<std::size_t>(2 * s);
        const Float m0 = V::AddF(from.metric[p0], distance[t.LevelOf[branch]]);
        const Float m1 = V::AddF(from.metric[p1], distance[t.LevelOf[branch + 1]]);
        const auto one = V::LessF(m1, m0);
        to.metric[s] = V::MinF(m1, m0);
        Int low = V::Select(one, from.low[p1], from.low[p0]);
        Int high = Wide ? V::Select(one, from.high[p1], from.high[p0]) : low;
        Int& written = High ? high : low;
        const int d0 = t.DataBit[branch], d1 = t.DataBit[branch + 1];
        if (d0 == d1) {
            written = Write<V>(written, d0, bit, clear);
        } else {
            written = V::Select(one, Write<V>(written, d1, bit, clear), Write<V>(written, d0, bit, clear));
        }
        to.low[s] = low;
        if constexpr (Wide) to.high[s] = high;
    }
    // The smallest metric and the first state that has it, pairwise so that
    // the metrics of the next step wait on few comparisons.
    constexpr int Half = S / 2;
    Float smallest[Half];
    Int low[Half], high[Half];
#pragma GCC unroll 16
    for (int s = 0; s < Half; ++s) {
        const auto later = V::LessF(to.metric[2 * s + 1], to.metric[2 * s]);
        smallest[s] = V::MinF(to.metric[2 * s + 1], to.metric[2 * s]);
        low[s] = V::Select(later, to.low[2 * s + 1], to.low[2 * s]);
        if constexpr (Wide) high[s] = V::Select(later, to.high[2 * s + 1], to.high[2 * s]);
    }
#pragma GCC unroll 8
    for (int width = 1; width < Half; width *= 2) {
#pragma GCC unroll 8
        for (int s = 0; s < Half; s += 2 * width) {
            const auto later = V::LessF(smallest[s + width], smallest[s]);
            smallest[s] = V::MinF(smallest[s + width], smallest[s]);
            low[s] = V::Select(later, low[s + width], low[s]);
            if constexpr (Wide) high[s] = V::Select(later, high[s + width], high[s]);
        }
    }
#pragma GCC unroll 16
    for (int s = 0; s < S; ++s) to.metric[s] = V::SubF(to.metric[s], smallest[0]);
    best[0] = low[0];
    if constexpr (Wide) best[1] = high[0];
}

// 32 steps, the word of decisions they make, two at a time so that the
// paths pass between two sets without a copy. High: this word's places are
// those of the survivors' high words. `first` is the steps taken before,
// modulo the survivors' places.
template <typename V, int S, bool Wide, bool High>
inline typename V::Int Word(const TargetLattice& t, const float* in, Paths<V, S, Wide>& p, int first, int delay) {
    using Int = typename V::Int;
    using Float = typename V::Float;
    constexpr int L = V::Lanes;
    constexpr int Places = Wide ? 64 : 32;
    Int bits = V::Splat(0);
    Float distance[2 * MaxTargetStates];
    Paths<V, S, Wide> q;
    Int best[2];
    const auto step = [&](int j, const Paths<V, S, Wide>& from, Paths<V, S, Wide>& to) {
        const Float y = V::LoadF(in + j * L);
        for (int u = 0; u < t.Levels; ++u) {
            const Float e = V::SubF(y, V::SplatF(t.Level[static_cast<std::size_t>(u)]));
            distance[u] = V::MulF(e, e);
        }
        const Int bit = V::Splat(static_cast<std::int32_t>(1u << j));
        Step<V, S, Wide, High>(t, distance, from, to, bit, V::Splat(static_cast<std::int32_t>(~(1u << j))), best);
        const int place = (first + j - delay + Places) % Places;
        const Int decided = Wide && place >= WordBits ? best[1] : best[0];
        bits = V::OrWhere(bits, V::Test(decided, V::Splat(static_cast<std::int32_t>(1u << (place % WordBits)))),
                          bit);
    };
    for (int j = 0; j < WordBits; j += 2) {
        step(j, p, q);
        step(j + 1, q, p);
    }
    return bits;
}

template <typename V, int S, bool Wide>
void TargetLoop(const TargetLattice& t, const float* samples, int steps, TargetViterbiState& state, int delay,
                std::uint32_t* decisions) {
    constexpr int L = V::Lanes;
    constexpr int Places = Wide ? 64 : 32;
    Paths<V, S, Wide> p;
    for (int s = 0; s < S; ++s) {
        p.metric[s] = V::LoadF(state.Metric[s]);
        p.low[s] = V::Load(AsInts(state.Survivor[0][s]));
        p.high[s] = V::Load(AsInts(state.Survivor[1][s]));
    }
    for (int w = 0; w < steps / WordBits; ++w) {
        const int first = static_cast<int>(state.Steps % Places);
        const float* in = samples + w * WordBits * L;
        const auto bits = Wide && first >= WordBits ? Word<V, S, Wide, true>(t, in, p, first, delay)
                                                    : Word<V, S, Wide, false>(t, in, p, first, delay);
        V::Store(AsInts(decisions + w * L), bits);
        state.Steps += WordBits;
    }
    for (int s = 0; s < S; ++s) {
        V::StoreF(state.Metric[s], p.metric[s]);
        V::Store(AsInts(state.Survivor[0][s]), p.low[s]);
        V::Store(AsInts(state.Survivor[1][s]), p.high[s]);
    }
}

template <typename V, bool Wide>
inline void TargetStates(const TargetLattice& t, const float* samples, int steps, TargetViterbiState& state,
                         int delay, std::uint32_t* decisions) {
    switch (t.States) {
    case 2: return TargetLoop<V, 2, Wide>(t, samples, steps, state, delay, decisions);
    case 4: return TargetLoop<V, 4, Wide>(t, samples, steps, state, delay, decisions);
    case 8: return TargetLoop<V, 8, Wide>(t, samples, steps, state, delay, decisions);
    case 16: return TargetLoop<V, 16, Wide>(t, samples, steps, state, delay, decisions);
    default: return TargetLoop<V, 32, Wide>(t, samples, steps, state, delay, decisions);
    }
}

// Survivors of one word serve delays under 32 faster; those of two serve
// every delay. Only the lanes the processors of today run (AVX2, AVX-512)
// are built both ways, since each variant adds to the build's longest file.
template <typename V>
constexpr bool NarrowFor = V::Lanes >= 8 && !std::is_same_v<V, Portable>;

#define BER_TARGET_KERNEL(Suffix, Target, V)                                                                 \
    Target __attribute__((flatten)) void PrecodeD##Suffix(const std::uint32_t* data, std::uint32_t* precoded,  \
                                                          int words) {                                        \
        PrecodeDLoop<V>(data, precoded, words);                                                              \
    }                                                                                                        \
    Target __attribute__((flatten)) void TargetChannel##Suffix(const TargetLattice& t,                        \
                                                               const std::uint32_t* precoded, int first,      \
                                                               int steps, float* samples) {                  \
        ChannelLoop<V>(t, precoded, first, steps, samples);                                                  \
    }                                                                                                        \
    Target __attribute__((flatten)) void TargetViterbi##Suffix(const TargetLattice& t, const float* samples,   \
                                                               int steps, TargetViterbiState& state,         \
                                                               int delay, std::uint32_t* decisions) {        \
        if constexpr (NarrowFor<V>) {                                                                        \
            if (delay < WordBits) return TargetStates<V, false>(t, samples, steps, state, delay, decisions);  \
        }                                                                                                    \
        TargetStates<V, true>(t, samples, steps, state, delay, decisions);                                   \
    }

BER_TARGET_KERNEL(Portable, BER_NO_TARGET, Portable)
#if defined(__x86_64__)
BER_TARGET_KERNEL(Sse2, BER_NO_TARGET, Sse2Lanes)
BER_TARGET_KERNEL(Avx2, BER_AVX2_TARGET, Avx2Lanes)
BER_TARGET_KERNEL(Avx512, BER_AVX512_TARGET, Avx512Lanes)
#endif

}  // namespace

void TargetViterbi(const TargetLattice& lattice, const float* samples, int steps, TargetViterbiState& state,
                   int delay, std::uint32_t* decisions, Simd simd) {
    assert(steps % WordBits == 0 && delay >= 0 && delay < 2 * WordBits);
    BER_DISPATCH(simd, TargetViterbi, lattice, samples, steps, state, delay, decisions);
}

void TargetPrecode(const TargetLattice& lattice, const std::uint32_t* data, std::uint32_t* precoded, int words,
                   Simd simd) {
    const int L = BundleLanes(simd);
    switch (lattice.Precoder) {
    case 0: std::copy(data, data + words * L, precoded); return;
    case 1u << 2: Precode(data, precoded, words, simd); return;
    default: assert(lattice.Precoder == 1u << 1); BER_DISPATCH(simd, PrecodeD, data, precoded, words);
    }
}

void TargetChannel(const TargetLattice& lattice, const std::uint32_t* precoded, int first, int steps,
                   float* samples, Simd simd) {
    assert(first % WordBits == 0 && steps % WordBits == 0);
    BER_DISPATCH(simd, TargetChannel, lattice, precoded, first, steps, samples);
}

}  // namespace lanes
