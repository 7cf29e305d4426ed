#include "ber/detectors/npml_lanes.h"

#include "ber/noise/lane_vectors.h"

#include <cassert>
#include <stdexcept>
#include <type_traits>
#include <utility>

// As in lane_kernels.cpp: vectors pass by value only between functions
// that the entry points inline into themselves.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

NpmlLattice::NpmlLattice(const Target& target, const NoisePredictor& predictor)
    : Order(predictor.Order), DataDependent(predictor.DataDependent) {
    if (Order < MinPredictorOrder || Order > MaxPredictorOrder) {
        throw std::invalid_argument("NPML lanes: predictor order out of range");
    }
    const Trellis trellis = MakeTrellis(target);
    const std::vector<NpmlBranch> branches = MakeNpmlBranches(trellis, predictor);
    States = trellis.States;
    for (int branch = 0; branch < 2 * States; ++branch) {
        const auto b = static_cast<std::size_t>(branch);
        const float level = trellis.Level[b];
        int u = 0;
        while (u < Levels && Level[static_cast<std::size_t>(u)] != level) ++u;
        if (u == Levels) Level[static_cast<std::size_t>(Levels++)] = level;
        LevelOf[b] = static_cast<std::uint8_t>(u);
        DataBit[b] = trellis.DataBit[b];
        Branch[b] = branches[b];
        // The plain form's shortcut needs the one filter, of mean 0; any
        // other predictor takes the branch-by-branch form, which does all
        // that the reference does.
        if (branches[b].Mean != 0 || branches[b].Taps != branches[0].Taps) DataDependent = true;
    }
}

namespace {

// A float selection as a blend of integer lanes: on AVX-512 the float
// units are the busy ones.
template <typename V>
inline typename V::Float Choose(typename V::Mask m, typename V::Float ifSet, typename V::Float ifClear) {
    return V::SelectF(m, ifSet, ifClear);
}
#if defined(__x86_64__)
template <>
BER_AVX512_TARGET inline __m512 Choose<Avx512Lanes>(__mmask16 m, __m512 ifSet, __m512 ifClear) {
    return _mm512_castsi512_ps(_mm512_mask_blend_epi32(m, _mm512_castps_si512(ifClear), _mm512_castps_si512(ifSet)));
}
#endif

// The kernels come in two kinds. Written out for S states and order P,
// where the states' vectors fit the registers: the fast lanes of today's
// processors (AVX-512, AVX2) on the small trellises. And with S = P = 0, for
// any number of states and order, taken from the lattice, a loop over
// memory: every other case, which writing out would add most to the build.
template <int S>
constexpr int StatesOf = S ? S : MaxTargetStates;
template <int P>
constexpr int OrderOf = P ? P : MaxPredictorOrder;

// f(s) for s < n, n = S where S is not 0.
template <int S, typename F>
inline void ForStates(int n, F&& f) {
    if constexpr (S != 0) {
        [&]<int... s>(std::integer_sequence<int, s...>) { (f(s), ...); }(std::make_integer_sequence<int, S>{});
    } else {
#pragma GCC unroll 1
        for (int s = 0; s < n; ++s) f(s);
    }
}

// The states' metrics, noise estimates and survivor words between two steps.
template <typename V, int S, int P>
struct Paths {
    typename V::Float metric[StatesOf<S>];
    typename V::Float history[OrderOf<P>][StatesOf<S>];
    typename V::Int low[StatesOf<S>], high[StatesOf<S>];
};

// A survivor word with `bit` (a lane's one place) set to d.
template <typename V>
inline typename V::Int Write(typename V::Int word, int d, typename V::Int bit, typename V::Int clear) {
    return d ? V::Or(word, bit) : V::And(word, clear);
}

// The prediction of branch `branch` from the noise estimates of state p, as
// the reference sums it: its mean, then each tap's term in turn.
template <typename V, int S, int P>
inline typename V::Float Predict(const NpmlBranch& branch, const Paths<V, S, P>& from, int p, int order) {
    typename V::Float q = V::SplatF(branch.Mean);
    for (int j = 0; j < order; ++j) q = V::AddF(q, V::MulF(V::SplatF(branch.Taps[static_cast<std::size_t>(j)]), from.history[j][p]));
    return q;
}

// The survivors: of two words, 64 places, this step's bit written into the
// low or the high one; or of the low word alone, 32 places, for delays up
// to 32, where delay 32 reads the place that this step writes, before the
// write (the best state's predecessor's word).
enum class Survivors { WideLow, WideHigh, Narrow, NarrowBefore };

template <Survivors M>
constexpr bool WideOf = M == Survivors::WideLow || M == Survivors::WideHigh;

// One step from the paths `from` to `to` on the sample y, whose metrics it
// leaves less their smallest; it returns the survivor word of the first
// state of the smallest metric that holds the place decided, the high one
// where `decidedHigh`. The step writes its bit, `bit` (`clear` its
// complement), into the word that M says. Shared: the plain form's one
// filter, which predicts once for each state left.
template <typename V, int S, int P, bool Shared, Survivors M>
inline typename V::Int Step(const NpmlLattice& t, typename V::Float y, const Paths<V, S, P>& from,
                            Paths<V, S, P>& to, typename V::Int bit, typename V::Int clear, bool decidedHigh) {
    constexpr bool Wide = WideOf<M>;
    using Int = typename V::Int;
    using Float = typename V::Float;
    const int states = S ? S : t.States, order = P ? P : t.Order;
    Float noise[2 * MaxTargetStates];
    // y - 0 is y, bit for bit.
    for (int u = 0; u < t.Levels; ++u) {
        const float level = t.Level[static_cast<std::size_t>(u)];
        noise[u] = level == 0 ? y : V::SubF(y, V::SplatF(level));
    }
    Float predicted[Shared ? StatesOf<S> : 1];
    Int before[M == Survivors::NarrowBefore ? StatesOf<S> : 1];
    if constexpr (Shared) {
        const auto& taps = t.Branch[0].Taps;
        ForStates<S>(states, [&](int p) {
            Float q = V::MulF(V::SplatF(taps[0]), from.history[0][p]);
            for (int j = 1; j < order; ++j) {
                q = V::AddF(q, V::MulF(V::SplatF(taps[static_cast<std::size_t>(j)]), from.history[j][p]));
            }
            predicted[p] = q;
        });
    }
    ForStates<S>(states, [&](int s) {
        const int p[2] = {s >> 1, (s >> 1) + states / 2};
        const auto branch = static_cast<std::size_t>(2 * s);
        Float m[2];
        for (int b = 0; b < 2; ++b) {
            const Float n = noise[t.LevelOf[branch + static_cast<std::size_t>(b)]];
            if constexpr (Shared) {
                const Float e = V::SubF(n, predicted[p[b]]);
                m[b] = V::AddF(from.metric[p[b]], V::MulF(e, e));
            } else {
                const NpmlBranch& br = t.Branch[branch + static_cast<std::size_t>(b)];
                const Float e = V::SubF(n, Predict<V, S, P>(br, from, p[b], order));
                const Float cost = V::AddF(V::MulF(V::MulF(e, e), V::SplatF(br.Scale)), V::SplatF(br.Offset));
                m[b] = V::AddF(from.metric[p[b]], cost);
            }
        }
        const auto one = V::LessF(m[1], m[0]);
        to.metric[s] = Choose<V>(one, m[1], m[0]);
        const int u0 = t.LevelOf[branch], u1 = t.LevelOf[branch + 1];
        to.history[0][s] = u0 == u1 ? noise[u0] : Choose<V>(one, noise[u1], noise[u0]);
        for (int j = 1; j < order; ++j) to.history[j][s] = Choose<V>(one, from.history[j - 1][p[1]], from.history[j - 1][p[0]]);
        Int low = V::Select(one, from.low[p[1]], from.low[p[0]]);
        Int high = Wide ? V::Select(one, from.high[p[1]], from.high[p[0]]) : low;
        if constexpr (M == Survivors::NarrowBefore) before[s] = low;
        Int& written = M == Survivors::WideHigh ? high : low;
        const int d0 = t.DataBit[branch], d1 = t.DataBit[branch + 1];
        if (d0 == d1) {
            written = Write<V>(written, d0, bit, clear);
        } else {
            // The bit where branch 1 won, flipped where it decides 0.
            const Int set = V::OrWhere(V::And(written, clear), one, bit);
            written = d1 ? set : V::Xor(set, bit);
        }
        to.low[s] = low;
        if constexpr (Wide) to.high[s] = high;
    });
    // The smallest metric and the first state that has it, pairwise so that
    // the metrics of the next step wait on few comparisons; of the survivors
    // only the word that the decision reads.
    const int half = states / 2;
    Float smallest[StatesOf<S> / 2];
    Int word[StatesOf<S> / 2];
    ForStates<S / 2>(half, [&](int s) {
        const auto later = V::LessF(to.metric[2 * s + 1], to.metric[2 * s]);
        smallest[s] = Choose<V>(later, to.metric[2 * s + 1], to.metric[2 * s]);
        if constexpr (M == Survivors::NarrowBefore) {
            word[s] = V::Select(later, before[2 * s + 1], before[2 * s]);
        } else {
            word[s] = Wide && decidedHigh ? V::Select(later, to.high[2 * s + 1], to.high[2 * s])
                                          : V::Select(later, to.low[2 * s + 1], to.low[2 * s]);
        }
    });
    for (int width = 1; width < half; width *= 2) {
        for (int s = 0; s < half; s += 2 * width) {
            const auto later = V::LessF(smallest[s + width], smallest[s]);
            smallest[s] = Choose<V>(later, smallest[s + width], smallest[s]);
            word[s] = V::Select(later, word[s + width], word[s]);
        }
    }
    ForStates<S>(states, [&](int s) { to.metric[s] = V::SubF(to.metric[s], smallest[0]); });
    return word[0];
}

// 32 steps, the word of decisions they make, two at a time so that the
// paths pass between two sets without a copy. `first` is the steps taken
// before, modulo the survivors' places.
template <typename V, int S, int P, bool Shared, Survivors M>
inline typename V::Int Word(const NpmlLattice& t, const float* in, Paths<V, S, P>& p, int first, int delay) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    constexpr int Places = WideOf<M> ? 2 * WordBits : WordBits;
    Int bits = V::Splat(0);
    Paths<V, S, P> q;
    const auto step = [&](int j, const Paths<V, S, P>& from, Paths<V, S, P>& to) {
        const Int bit = V::Splat(static_cast<std::int32_t>(1u << j));
        const int place = (first + j - delay + Places) % Places;
        const Int decided = Step<V, S, P, Shared, M>(t, V::LoadF(in + j * L), from, to, bit,
                                                        V::Splat(static_cast<std::int32_t>(~(1u << j))),
                                                        place >= WordBits);
        bits = V::OrWhere(bits, V::Test(decided, V::Splat(static_cast<std::int32_t>(1u << (place % WordBits)))),
                          bit);
    };
    for (int j = 0; j < WordBits; j += 2) {
        step(j, p, q);
        step(j + 1, q, p);
    }
    return bits;
}

template <typename V, int S, int P, bool Shared, bool Wide>
void NpmlLoop(const NpmlLattice& t, const float* samples, int steps, NpmlState& state, int delay,
              std::uint32_t* decisions) {
    constexpr int L = V::Lanes;
    constexpr int Places = Wide ? 2 * WordBits : WordBits;
    const int states = S ? S : t.States, order = P ? P : t.Order;
    Paths<V, S, P> p;
    for (int s = 0; s < states; ++s) {
        p.metric[s] = V::LoadF(state.Metric[s]);
        for (int j = 0; j < order; ++j) p.history[j][s] = V::LoadF(state.History[j][s]);
        p.low[s] = V::Load(AsInts(state.Survivor[0][s]));
        p.high[s] = V::Load(AsInts(state.Survivor[1][s]));
    }
    for (int w = 0; w < steps / WordBits; ++w) {
        const int first = static_cast<int>(state.Steps % Places);
        const float* in = samples + w * WordBits * L;
        typename V::Int bits;
        if constexpr (Wide) {
            bits = first >= WordBits ? Word<V, S, P, Shared, Survivors::WideHigh>(t, in, p, first, delay)
                                     : Word<V, S, P, Shared, Survivors::WideLow>(t, in, p, first, delay);
        } else {
            bits = delay == WordBits ? Word<V, S, P, Shared, Survivors::NarrowBefore>(t, in, p, first, delay)
                                     : Word<V, S, P, Shared, Survivors::Narrow>(t, in, p, first, delay);
        }
        V::Store(AsInts(decisions + w * L), bits);
        state.Steps += WordBits;
    }
    for (int s = 0; s < states; ++s) {
        V::StoreF(state.Metric[s], p.metric[s]);
        for (int j = 0; j < order; ++j) V::StoreF(state.History[j][s], p.history[j][s]);
        V::Store(AsInts(state.Survivor[0][s]), p.low[s]);
        V::Store(AsInts(state.Survivor[1][s]), p.high[s]);
    }
}

template <typename V, int S, bool Shared, bool Wide>
inline void NpmlOrders(const NpmlLattice& t, const float* samples, int steps, NpmlState& state, int delay,
                       std::uint32_t* decisions) {
    switch (t.Order) {
    case 1: return NpmlLoop<V, S, 1, Shared, Wide>(t, samples, steps, state, delay, decisions);
    case 2: return NpmlLoop<V, S, 2, Shared, Wide>(t, samples, steps, state, delay, decisions);
    case 3: return NpmlLoop<V, S, 3, Shared, Wide>(t, samples, steps, state, delay, decisions);
    default: return NpmlLoop<V, S, 4, Shared, Wide>(t, samples, steps, state, delay, decisions);
    }
}

// Written out for PR4's 4 states and EPR4's 8 on AVX-512, PR4's alone on
// AVX2; any other case in the loop over memory. Survivors of one word,
// which save a selection a state and step, serve PR4's delays up to 32 (its
// own is 32) on AVX-512: each variant adds to the build. Under the address
// sanitizer (the checked build, at -O1) only the loop is built: there the
// written-out AVX-512 kernels took GCC over ten minutes, the loop 8 s for
// every set of lanes; the optimised build's tests hold the written-out ones
// to the reference.
#if defined(__SANITIZE_ADDRESS__)
template <typename V>
constexpr int WrittenOutStates = 0;
template <typename V>
constexpr bool NarrowFor = false;
#else
template <typename V>
constexpr int WrittenOutStates = std::is_same_v<V, Portable> || V::Lanes < 8 ? 0 : V::Lanes == 8 ? 4 : 8;
template <typename V>
constexpr bool NarrowFor = V::Lanes == 16;
#endif

template <typename V, bool Shared>
inline void NpmlStates(const NpmlLattice& t, const float* samples, int steps, NpmlState& state, int delay,
                       std::uint32_t* decisions) {
    constexpr int Most = WrittenOutStates<V>;
    if constexpr (Most >= 4) {
        if constexpr (NarrowFor<V>) {
            if (t.States == 4 && delay <= WordBits) {
                return NpmlOrders<V, 4, Shared, false>(t, samples, steps, state, delay, decisions);
            }
        }
        if (t.States == 4) return NpmlOrders<V, 4, Shared, true>(t, samples, steps, state, delay, decisions);
    }
    if constexpr (Most >= 8) {
        if (t.States == 8) return NpmlOrders<V, 8, Shared, true>(t, samples, steps, state, delay, decisions);
    }
    NpmlLoop<V, 0, 0, Shared, true>(t, samples, steps, state, delay, decisions);
}

// The portable lanes are not flattened: written out in one function, their
// arrays took GCC half a minute for each kernel.
#define BER_NPML_KERNEL(Suffix, Target, Flatten, V)                                                          \
    Target Flatten void Npml##Suffix(const NpmlLattice& t, const float* samples, int steps, NpmlState& state, \
                                     int delay, std::uint32_t* decisions) {                                  \
        if (t.DataDependent) return NpmlStates<V, false>(t, samples, steps, state, delay, decisions);          \
        NpmlStates<V, true>(t, samples, steps, state, delay, decisions);                                     \
    }

BER_NPML_KERNEL(Portable, BER_NO_TARGET, , Portable)
#if defined(__x86_64__)
BER_NPML_KERNEL(Sse2, BER_NO_TARGET, __attribute__((flatten)), Sse2Lanes)
BER_NPML_KERNEL(Avx2, BER_AVX2_TARGET, __attribute__((flatten)), Avx2Lanes)
BER_NPML_KERNEL(Avx512, BER_AVX512_TARGET, __attribute__((flatten)), Avx512Lanes)
#endif

}  // namespace

void Npml(const NpmlLattice& lattice, const float* samples, int steps, NpmlState& state, int delay,
          std::uint32_t* decisions, Simd simd) {
    assert(steps % WordBits == 0 && delay >= 0 && delay < 2 * WordBits);
    assert(lattice.States >= 4);
    BER_DISPATCH(simd, Npml, lattice, samples, steps, state, delay, decisions);
}

}  // namespace lanes
