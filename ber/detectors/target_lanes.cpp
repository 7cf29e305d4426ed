#include "ber/detectors/target_lanes.h"

#include "ber/detectors/lane_kernels.h"
#include "ber/detectors/target_viterbi.h"
#include "ber/noise/lane_vectors.h"

#include <algorithm>
#include <bit>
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
        BranchLevel[static_cast<std::size_t>(branch)] = level;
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
// two permutes and a blend; one permute where it has 16 or 32 entries.
template <typename V>
struct LevelTable {
    LevelTable(const float* t, int) : table(t) {}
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
    BER_AVX512_TARGET LevelTable(const float* t, int memory)
        : low{_mm512_loadu_ps(t), _mm512_loadu_ps(t + 16)},
          high{_mm512_loadu_ps(t + 32), _mm512_loadu_ps(t + 48)},
          entries(2 << memory) {}
    __m512 low[2], high[2];
    int entries;
};
BER_AVX512_TARGET inline __m512 Lookup(const LevelTable<Avx512Lanes>& t, __m512i index) {
    if (t.entries <= 16) return _mm512_maskz_permutexvar_ps(0xFFFF, index, t.low[0]);
    if (t.entries <= 32) return _mm512_permutex2var_ps(t.low[0], index, t.low[1]);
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
    const LevelTable<V> table(t.Written.data(), t.Memory);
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

// The comparison and selection of an add-compare-select. The metrics are
// never negative (sums of squares, less the smallest once a word), and such
// floats order as their bits do as integers: on AVX-512 the comparison and
// the selection are integer operations, which the processor issues twice as
// often as float ones, and leave the float units to the adds.
template <typename V>
inline typename V::Mask MetricLess(typename V::Float a, typename V::Float b) {
    return V::LessF(a, b);
}
template <typename V>
inline typename V::Float MetricSelect(typename V::Mask m, typename V::Float ifSet, typename V::Float ifClear) {
    return V::SelectF(m, ifSet, ifClear);
}
#if defined(__x86_64__)
template <>
BER_AVX512_TARGET inline __mmask16 MetricLess<Avx512Lanes>(__m512 a, __m512 b) {
    return _mm512_cmplt_epi32_mask(_mm512_castps_si512(a), _mm512_castps_si512(b));
}
template <>
BER_AVX512_TARGET inline __m512 MetricSelect<Avx512Lanes>(__mmask16 m, __m512 ifSet, __m512 ifClear) {
    return _mm512_castsi512_ps(_mm512_mask_blend_epi32(m, _mm512_castps_si512(ifClear), _mm512_castps_si512(ifSet)));
}
#endif

// Which of the step's distances each branch reads: the lattice's LevelOf
// read as the step runs, or known when the kernel is built, so that the
// distances stay in registers and a branch costs no look-up: EPR4's and
// E2PR4's trellises, on AVX-512. With 32 states, up to 64 levels (a designed
// target's branches each have a level of their own as a rule), there are too
// many distances to keep: with OwnLevels each branch's distance is made where
// the branch reads it, from its own level, the same number.
struct RuntimeLevels {};
struct OwnLevels {};
template <int S>
struct KnownLevels {
    int Levels = 0;
    std::array<std::uint8_t, 2 * S> Of{};
};
// As TargetLattice groups a trellis's levels (trellis.cpp makes them), for
// whole-number taps, whose levels compare exactly.
template <int S, std::size_t N>
constexpr KnownLevels<S> LevelsOfTaps(const int (&taps)[N]) {
    constexpr int M = static_cast<int>(N) - 1;
    static_assert(S == 1 << M);
    KnownLevels<S> k;
    int level[2 * S] = {};
    for (int branch = 0; branch < 2 * S; ++branch) {
        const int s = branch / 2, from = (s >> 1) | ((branch & 1) << (M - 1));
        int sum = taps[0] * (2 * (s & 1) - 1);
        for (int j = 1; j <= M; ++j) sum += taps[j] * (2 * ((from >> (j - 1)) & 1) - 1);
        int u = 0;
        while (u < k.Levels && level[u] != sum) ++u;
        if (u == k.Levels) level[k.Levels++] = sum;
        k.Of[static_cast<std::size_t>(branch)] = static_cast<std::uint8_t>(u);
    }
    return k;
}
constexpr int Epr4Taps[] = {1, 1, -1, -1};
constexpr int E2pr4Taps[] = {1, 2, 0, -2, -1};
template <int S, const KnownLevels<S>& K>
struct Known {
    static constexpr const KnownLevels<S>& Map = K;
};
constexpr KnownLevels<8> Epr4Levels = LevelsOfTaps<8>(Epr4Taps);
constexpr KnownLevels<16> E2pr4Levels = LevelsOfTaps<16>(E2pr4Taps);

template <typename Map>
constexpr bool IsKnown = !std::is_same_v<Map, RuntimeLevels> && !std::is_same_v<Map, OwnLevels>;

template <int S>
bool Matches(const TargetLattice& t, const KnownLevels<S>& k) {
    return t.States == S && t.Levels == k.Levels &&
           std::equal(k.Of.begin(), k.Of.end(), t.LevelOf.begin());
}

// A step's comparisons in every lane, kept as a bit a lane. On AVX-512 a
// mask register stored as it is: left to itself, the compiler gathers a
// step's masks into a vector, a word at a time through a general register,
// which costs more than the stores.
template <typename V>
inline void KeepBranches(std::uint16_t* at, typename V::Mask m) {
    *at = static_cast<std::uint16_t>(V::Bits(m));
}
#if defined(__x86_64__)
template <>
BER_AVX512_TARGET inline void KeepBranches<Avx512Lanes>(std::uint16_t* at, __mmask16 m) {
    asm("kmovw %1, %0" : "=m"(*at) : "k"(m));
}
#endif

// One step from the metrics `from` to `to`; each state's branch is kept in
// `branches`.
template <typename V, int S, typename Map>
inline void Step(const TargetLattice& t, typename V::Float y, const typename V::Float* distance,
                 const typename V::Float* from, typename V::Float* to, std::uint16_t* branches) {
    using Float = typename V::Float;
#pragma GCC unroll 32
    for (int s = 0; s < S; ++s) {
        const int p0 = s >> 1, p1 = p0 + S / 2;
        const auto branch = static_cast<std::size_t>(2 * s);
        const auto level = [&](std::size_t b) {
            if constexpr (IsKnown<Map>) {
                return Map::Map.Of[b];
            } else {
                return t.LevelOf[b];
            }
        };
        const auto at = [&](std::size_t b) {
            if constexpr (std::is_same_v<Map, OwnLevels>) {
                const Float e = V::SubF(y, V::SplatF(t.BranchLevel[b]));
                return V::MulF(e, e);
            } else {
                return distance[level(b)];
            }
        };
        const Float m0 = V::AddF(from[p0], at(branch));
        const Float m1 = V::AddF(from[p1], at(branch + 1));
        const auto one = MetricLess<V>(m1, m0);
        to[s] = MetricSelect<V>(one, m1, m0);
        KeepBranches<V>(branches + s, one);
    }
}

// The first state of the smallest metric in every lane, found pairwise as a
// tree; every metric is left less the smallest.
template <typename V, int S>
inline typename V::Int BestState(typename V::Float* metric) {
    using Int = typename V::Int;
    using Float = typename V::Float;
    constexpr int Half = S / 2;
    Float smallest[Half];
    Int state[Half];
#pragma GCC unroll 16
    for (int s = 0; s < Half; ++s) {
        const auto later = MetricLess<V>(metric[2 * s + 1], metric[2 * s]);
        smallest[s] = MetricSelect<V>(later, metric[2 * s + 1], metric[2 * s]);
        state[s] = V::Select(later, V::Splat(2 * s + 1), V::Splat(2 * s));
    }
#pragma GCC unroll 8
    for (int width = 1; width < Half; width *= 2) {
#pragma GCC unroll 8
        for (int s = 0; s < Half; s += 2 * width) {
            const auto later = MetricLess<V>(smallest[s + width], smallest[s]);
            smallest[s] = MetricSelect<V>(later, smallest[s + width], smallest[s]);
            state[s] = V::Select(later, state[s + width], state[s]);
        }
    }
#pragma GCC unroll 32
    for (int s = 0; s < S; ++s) metric[s] = V::SubF(metric[s], smallest[0]);
    return state[0];
}

// The steps a trace back decides: two words.
constexpr int TracedBits = TargetViterbiDetector::TraceBits;
static_assert(TracedBits == 2 * WordBits);

// The trace back of two words: back from the second's last step along the
// kept branches, from the best state in each lane, to the data bits of steps
// last - 63 - delay ... last - delay, those before step 0 left 0. It waits
// on nothing that the next two words' steps write, so it may run a few
// steps at a time between them (Advance), where the processor overlaps its
// chain of dependent look-ups with their adds. Lane by lane all at once in
// Finish, but on AVX-512. Finish stores the two words of decisions at `at`
// and at + Lanes.
template <typename V, int S>
class Tracer {
public:
    using Int = typename V::Int;
    Tracer(const TargetLattice& t, const TargetViterbiState& state, int delay) : t_(t), state_(state), delay_(delay) {}
    void Begin(Int best, std::int64_t last) {
        V::Store(from_, best);
        last_ = last;
    }
    void Advance(int) {}
    void Finish(std::uint32_t* at) {
        constexpr int L = V::Lanes;
        alignas(64) std::int32_t word[2][L];
        const std::int64_t first = last_ - TracedBits + 1 - delay_;
        for (int l = 0; l < L; ++l) {
            int s = from_[l];
            std::uint64_t bits = 0;
            for (std::int64_t k = last_; k >= std::max<std::int64_t>(first, 0); --k) {
                const int b = (state_.Branches[k % KeptSteps][s] >> l) & 1;
                if (k < first + TracedBits) {
                    bits |= std::uint64_t{t_.DataBit[static_cast<std::size_t>(2 * s + b)]} << (k - first);
                }
                s = (s >> 1) | (b * S / 2);
            }
            word[0][l] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
            word[1][l] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> WordBits));
        }
        V::Store(AsInts(at), V::Load(word[0]));
        V::Store(AsInts(at + L), V::Load(word[1]));
    }

private:
    const TargetLattice& t_;
    const TargetViterbiState& state_;
    int delay_;
    alignas(64) std::int32_t from_[V::Lanes];
    std::int64_t last_ = 0;
};

#if defined(__x86_64__)
// Each lane's state in a vector: a step's branches, 32 lanes' masks of 16
// bits, are one register, from which a permute picks each lane's state's
// mask.
template <int S>
class Tracer<Avx512Lanes, S> {
public:
    BER_AVX512_TARGET Tracer(const TargetLattice& t, const TargetViterbiState& state, int delay)
        : state_(state), delay_(delay), s_(_mm512_setzero_si512()), bits_(s_), later_(s_), one_(_mm512_set1_epi32(1)) {
        static_assert(sizeof(state.Branches[0]) == 64);
        std::uint32_t taken[2] = {0, 0};  // the data bit of branch b into each state
        for (int s = 0; s < S; ++s) {
            for (int b = 0; b < 2; ++b) taken[b] |= std::uint32_t{t.DataBit[static_cast<std::size_t>(2 * s + b)]} << s;
        }
        data0_ = _mm512_set1_epi32(static_cast<std::int32_t>(taken[0]));
        data1_ = _mm512_set1_epi32(static_cast<std::int32_t>(taken[1]));
        either_ = taken[0] == taken[1];
        // Lane l's bit, at place l, goes to place m - 1.
        constexpr int M = std::countr_zero(unsigned{S}) - 1;
        toLeaving_ = _mm512_and_si512(
            _mm512_sub_epi32(_mm512_set1_epi32(M + 32),
                             _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)),
            _mm512_set1_epi32(31));
        leaving_ = _mm512_set1_epi32(S / 2);
    }
    BER_AVX512_TARGET void Begin(__m512i best, std::int64_t last) {
        s_ = best;
        bits_ = _mm512_setzero_si512();
        later_ = bits_;
        k_ = last;
        first_ = last - TracedBits + 1 - delay_;
        stop_ = std::max<std::int64_t>(first_, 0);
    }
    BER_AVX512_TARGET void Advance(int steps) {
        const std::int64_t end = std::max(k_ - steps, stop_ - 1);
        for (; k_ > end && k_ >= first_ + TracedBits; --k_) Back(Row(k_));
        // The words' bits come latest first: each shifts the earlier ones up
        // a place, and the second word's, once whole, wait in later_.
        for (; k_ > end; --k_) {
            if (k_ == first_ + WordBits - 1) {
                later_ = bits_;
                bits_ = _mm512_setzero_si512();
            }
            const __m512i after = s_;
            const __m512i taken = Back(Row(k_));
            const __m512i data =
                either_ ? data0_
                        : _mm512_mask_mov_epi32(data0_, _mm512_test_epi32_mask(taken, leaving_), data1_);
            bits_ = _mm512_ternarylogic_epi32(_mm512_maskz_slli_epi32(0xFFFF, bits_, 1),
                                              _mm512_maskz_srlv_epi32(0xFFFF, data, after), one_, 0xF8);
        }
    }
    BER_AVX512_TARGET void Finish(std::uint32_t* at) {
        Advance(TracedBits + TargetViterbiDetector::MaxDelay);
        // Places of steps before the first, where the trace stopped, are 0:
        // all of the first word's and some of the second's where it stopped
        // in the second.
        __m512i earlier = _mm512_maskz_sll_epi32(0xFFFF, bits_, _mm_cvtsi64_si128(stop_ - first_));
        __m512i later = later_;
        if (stop_ >= first_ + WordBits) {
            earlier = _mm512_setzero_si512();
            later = _mm512_maskz_sll_epi32(0xFFFF, bits_, _mm_cvtsi64_si128(stop_ - first_ - WordBits));
        }
        _mm512_storeu_si512(at, earlier);
        _mm512_storeu_si512(at + 16, later);
    }

private:
    // Step k's kept branches; k is never negative here, and as unsigned its
    // place in the ring is a mask, not a signed remainder.
    const std::uint16_t* Row(std::int64_t k) const {
        return state_.Branches[static_cast<std::uint64_t>(k) % KeptSteps];
    }
    // A step back: the branch each lane's state came by, as the bit at the
    // place of the state's leaving bit, and the state before it. The bit is
    // rotated there from the lane's place, so that the chain from one
    // look-up to the next is a permute, a rotate and one logic operation.
    BER_AVX512_TARGET __m512i Back(const std::uint16_t* row) {
        const __m512i taken =
            _mm512_maskz_rolv_epi32(0xFFFF, _mm512_permutexvar_epi16(s_, _mm512_load_si512(row)), toLeaving_);
        s_ = _mm512_ternarylogic_epi32(_mm512_maskz_srli_epi32(0xFFFF, s_, 1), taken, leaving_, 0xF8);  // a | (b & c)
        return taken;
    }

    const TargetViterbiState& state_;
    int delay_;
    __m512i s_, bits_, later_;
    __m512i data0_, data1_, toLeaving_, leaving_, one_;
    bool either_;  // both branches into a state decide the same bit
    std::int64_t k_ = 0, first_ = 0, stop_ = 0;
};
#endif

template <typename V, int S, typename Map = RuntimeLevels>
void TargetLoop(const TargetLattice& t, const float* samples, int steps, TargetViterbiState& state, int delay,
                std::uint32_t* decisions) {
    using Float = typename V::Float;
    constexpr int L = V::Lanes;
    Float p[S], q[S];
    for (int s = 0; s < S; ++s) p[s] = V::LoadF(state.Metric[s]);
    Float distance[2 * MaxTargetStates];
    const auto step = [&](const float* in, std::uint32_t k, const Float* from, Float* to) {
        const Float y = V::LoadF(in);
        int levels = t.Levels;
        if constexpr (IsKnown<Map>) levels = Map::Map.Levels;
        if constexpr (std::is_same_v<Map, OwnLevels>) levels = 0;
#pragma GCC unroll 64
        for (int u = 0; u < levels; ++u) {
            const Float e = V::SubF(y, V::SplatF(t.Level[static_cast<std::size_t>(u)]));
            distance[u] = V::MulF(e, e);
        }
        Step<V, S, Map>(t, y, distance, from, to, state.Branches[k % KeptSteps]);
    };
    // Each trace back runs during the next two words' steps, a share of it
    // after each pair of them; the kept branches of the steps it reads (at
    // most 63 + 63 back) are not yet written over by then.
    static_assert(2 * TracedBits + TargetViterbiDetector::MaxDelay < KeptSteps);
    constexpr int Calls = TracedBits / 2;
    constexpr int Share = (TracedBits + TargetViterbiDetector::MaxDelay + Calls - 1) / Calls;
    Tracer<V, S> tracer(t, state, delay);
    std::uint32_t* traced = nullptr;  // where the trace under way puts its words
    for (int w = 0; w < steps / WordBits; ++w) {
        const float* in = samples + w * WordBits * L;
        // Two steps at a time, so that the metrics pass between two sets
        // without a copy.
        for (int j = 0; j < WordBits; j += 2) {
            step(in + j * L, state.Steps + static_cast<std::uint32_t>(j), p, q);
            step(in + (j + 1) * L, state.Steps + static_cast<std::uint32_t>(j + 1), q, p);
            if (traced) tracer.Advance(Share);
        }
        state.Steps += WordBits;
        const auto best = BestState<V, S>(p);
        if (state.Steps % TracedBits != 0) continue;
        if (traced) tracer.Finish(traced);
        tracer.Begin(best, static_cast<std::int64_t>(state.Steps) - 1);
        traced = decisions + (w - 1) * L;
    }
    tracer.Finish(traced);
    for (int s = 0; s < S; ++s) V::StoreF(state.Metric[s], p[s]);
}

template <typename V>
inline void TargetStates(const TargetLattice& t, const float* samples, int steps, TargetViterbiState& state,
                         int delay, std::uint32_t* decisions) {
    if constexpr (std::is_same_v<V, Avx512Lanes>) {
        if (Matches(t, Epr4Levels)) return TargetLoop<V, 8, Known<8, Epr4Levels>>(t, samples, steps, state, delay, decisions);
        if (Matches(t, E2pr4Levels)) return TargetLoop<V, 16, Known<16, E2pr4Levels>>(t, samples, steps, state, delay, decisions);
        if (t.States == 32) return TargetLoop<V, 32, OwnLevels>(t, samples, steps, state, delay, decisions);
    }
    switch (t.States) {
    case 2: return TargetLoop<V, 2>(t, samples, steps, state, delay, decisions);
    case 4: return TargetLoop<V, 4>(t, samples, steps, state, delay, decisions);
    case 8: return TargetLoop<V, 8>(t, samples, steps, state, delay, decisions);
    case 16: return TargetLoop<V, 16>(t, samples, steps, state, delay, decisions);
    default: return TargetLoop<V, 32>(t, samples, steps, state, delay, decisions);
    }
}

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
        TargetStates<V>(t, samples, steps, state, delay, decisions);                                         \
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
    assert(steps % TracedBits == 0 && state.Steps % TracedBits == 0 && delay >= 0 &&
           delay <= TargetViterbiDetector::MaxDelay);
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
