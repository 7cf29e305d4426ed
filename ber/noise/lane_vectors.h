// The vector lanes that the bundle kernels (ber/noise/philox_lanes.cpp,
// ber/detectors/lane_kernels.cpp) are written on: 32-bit integers and
// floats, one block of a bundle to a lane, and the few operations the
// kernels need, for each set of lanes:
//
// - PortableLanes<N>: N lanes as plain arrays, each operation a loop over
//   them, which the compiler vectorises as well as it can;
// - Sse2Lanes (4 lanes), Avx2Lanes (8) and Avx512Lanes (16): intrinsics.
//
// Each kernel is one template over these, so that every set of lanes runs
// the same steps. A comparison gives a Mask (a lane of all ones or zeros,
// or on AVX-512 a bit a lane). The float operations are the IEEE ones of
// the one-block code (no fused multiply-add: the engine is compiled without
// contraction), so every set of lanes gives the same bits. Only the kernels'
// sources include this header; their entry points carry the instruction set
// in a target attribute and inline everything (gnu::flatten), as these
// operations, which carry it too, cannot be inlined into plain functions.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
// An x86-64 build may assume only SSE2, so a function using AVX2 intrinsics has to carry this
// attribute: GCC refuses to inline such an intrinsic into a function whose target lacks the
// instruction set.
#define BER_AVX2_TARGET __attribute__((target("avx2")))
// Wherever this target is used, all four AVX-512 subsets may be emitted, so the processor must
// have each of them, not just the foundation set.
#define BER_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#endif

namespace lanes {

// Gives the plain meaning of each operation, one lane at a time: lane l of a result depends on
// lane l of the operands alone. The intrinsic structs below offer the same names, so a kernel
// template compiles against either, and a change to an operation here has to be matched there.
template <int N>
struct PortableLanes {
    static constexpr int Lanes = N;
    struct Int {
        std::array<std::int32_t, N> v;
    };
    struct Float {
        std::array<float, N> v;
    };
    using Mask = Int;  // 0 or -1 a lane

    // Builds a result by calling f with the lane numbers 0 to N - 1 in turn. The array starts
    // uninitialised and the loop fills it; f gets the index rather than a value, so that one
    // lambda can read the same lane of several operands.
    template <typename F>
    static Int Each(F f) {
        Int r;
        for (int l = 0; l < N; ++l) r.v[l] = f(l);
        return r;
    }
    template <typename F>
    static Float EachF(F f) {
        Float r;
        for (int l = 0; l < N; ++l) r.v[l] = f(l);
        return r;
    }
    // Wrap and U take lanes to unsigned and back, because signed overflow is undefined in C++
    // while the vector instructions wrap modulo 2^32. Adding 1 to 0x7FFFFFFF through them gives
    // 0x80000000, that is -2147483648, as a vector add does.
    static std::int32_t Wrap(std::uint32_t x) { return static_cast<std::int32_t>(x); }
    static std::uint32_t U(std::int32_t x) { return static_cast<std::uint32_t>(x); }

    static Int Load(const std::int32_t* p) { return Each([&](int l) { return p[l]; }); }
    static void Store(std::int32_t* p, Int a) {
        for (int l = 0; l < N; ++l) p[l] = a.v[l];
    }
    static Float LoadF(const float* p) { return EachF([&](int l) { return p[l]; }); }
    static void StoreF(float* p, Float a) {
        for (int l = 0; l < N; ++l) p[l] = a.v[l];
    }
    static Int Splat(std::int32_t x) { return Each([&](int) { return x; }); }
    static Float SplatF(float x) { return EachF([&](int) { return x; }); }

    static Int Add(Int a, Int b) { return Each([&](int l) { return Wrap(U(a.v[l]) + U(b.v[l])); }); }
    static Int Sub(Int a, Int b) { return Each([&](int l) { return Wrap(U(a.v[l]) - U(b.v[l])); }); }
    // The order is signed, here and in Max and Less: a word with its top bit set counts as
    // negative and comes below 0.
    static Int Min(Int a, Int b) { return Each([&](int l) { return a.v[l] < b.v[l] ? a.v[l] : b.v[l]; }); }
    static Int Max(Int a, Int b) { return Each([&](int l) { return a.v[l] > b.v[l] ? a.v[l] : b.v[l]; }); }
    static Int And(Int a, Int b) { return Each([&](int l) { return a.v[l] & b.v[l]; }); }
    static Int Or(Int a, Int b) { return Each([&](int l) { return a.v[l] | b.v[l]; }); }
    static Int Xor(Int a, Int b) { return Each([&](int l) { return a.v[l] ^ b.v[l]; }); }
    // The negation is done unsigned so that the lowest integer is defined: 0 - 0x80000000 is
    // 0x80000000 again, so that lane stays negative, as it does with the vector instructions.
    static Int Abs(Int a) { return Each([&](int l) { return a.v[l] < 0 ? Wrap(0u - U(a.v[l])) : a.v[l]; }); }
    template <int S>
    static Int ShiftLeft(Int a) { return Each([&](int l) { return Wrap(U(a.v[l]) << S); }); }
    // Shifts as unsigned, so zeros come in from the left: -1 shifted by 28 gives 15.
    // ShiftRightArith copies the sign instead and leaves -1 as it is.
    template <int S>
    static Int ShiftRight(Int a) { return Each([&](int l) { return Wrap(U(a.v[l]) >> S); }); }
    template <int S>
    static Int ShiftRightArith(Int a) { return Each([&](int l) { return a.v[l] >> S; }); }
    // By n bits, 0 < n < 32.
    static Int ShiftLeftBy(Int a, int n) { return Each([&](int l) { return Wrap(U(a.v[l]) << n); }); }
    // The count is a run-time value here and a template argument in ShiftRight, since the
    // immediate shift instructions need a constant. All lanes share the one count, and zeros come
    // in.
    static Int ShiftRightBy(Int a, int n) { return Each([&](int l) { return Wrap(U(a.v[l]) >> n); }); }

    // True is -1 rather than 1, so that a mask has every bit set and can be used directly in And.
    static Mask Less(Int a, Int b) { return Each([&](int l) { return a.v[l] < b.v[l] ? -1 : 0; }); }
    // A NaN in either operand gives 0 here and in AtLeastF too, so the one is not the complement
    // of the other once NaNs can occur.
    static Mask LessF(Float a, Float b) { return Each([&](int l) { return a.v[l] < b.v[l] ? -1 : 0; }); }
    static Mask AtLeastF(Float a, Float b) { return Each([&](int l) { return a.v[l] >= b.v[l] ? -1 : 0; }); }
    // The lanes of `words` that have a bit of `bits` set.
    static Mask Test(Int words, Int bits) {
        // Any common bit is enough: for the word 6, bits of 3 give -1 as 6 & 3 is 2, while bits of
        // 1 give 0.
        return Each([&](int l) { return (words.v[l] & bits.v[l]) != 0 ? -1 : 0; });
    }
    static Mask BothMasks(Mask a, Mask b) { return And(a, b); }
    // This looks at whether the mask lane is nonzero, Bits at its lowest bit, and OrWhere at all
    // its bits. They agree only while each mask lane is exactly 0 or -1, so a mask should come
    // from a comparison or BothMasks.
    static Int Select(Mask m, Int ifSet, Int ifClear) {
        return Each([&](int l) { return m.v[l] ? ifSet.v[l] : ifClear.v[l]; });
    }
    static Float SelectF(Mask m, Float ifSet, Float ifClear) {
        return EachF([&](int l) { return m.v[l] ? ifSet.v[l] : ifClear.v[l]; });
    }
    // acc with `bits` set in the lanes of m.
    static Int OrWhere(Int acc, Mask m, Int bits) { return Or(acc, And(m, bits)); }
    // Bit l for lane l.
    static std::uint32_t Bits(Mask m) {
        // Each mask lane is cut to its lowest bit and moved to its lane's position: with lanes 0
        // and 2 set the result is 5. A result of 0 therefore means that no lane is set.
        std::uint32_t bits = 0;
        for (int l = 0; l < N; ++l) bits |= static_cast<std::uint32_t>(m.v[l] & 1) << l;
        return bits;
    }

    static Float AddF(Float a, Float b) { return EachF([&](int l) { return a.v[l] + b.v[l]; }); }
    static Float SubF(Float a, Float b) { return EachF([&](int l) { return a.v[l] - b.v[l]; }); }
    static Float MulF(Float a, Float b) { return EachF([&](int l) { return a.v[l] * b.v[l]; }); }
    // As the vector minimum and maximum choose: a < b ? a : b, a > b ? a : b.
    static Float MinF(Float a, Float b) { return EachF([&](int l) { return a.v[l] < b.v[l] ? a.v[l] : b.v[l]; }); }
    // If either operand is NaN, or the two are zeros of opposite sign, the comparison is false and
    // b comes out. Swapping the operands can therefore change the result, here and in MinF.
    static Float MaxF(Float a, Float b) { return EachF([&](int l) { return a.v[l] > b.v[l] ? a.v[l] : b.v[l]; }); }
    static Float AbsF(Float a) { return EachF([&](int l) { return std::fabs(a.v[l]); }); }
    // Toward zero, as static_cast<int> does.
    static Int Truncate(Float a) { return Each([&](int l) { return static_cast<std::int32_t>(a.v[l]); }); }
    // To the nearest integer, ties to even, for |a| < 2^22: adding and taking
    // away 1.5 * 2^23 leaves no fraction to keep.
    static Int Round(Float a) {
        // R is 12582912. A sum between 2^23 and 2^24 has floats spaced exactly 1 apart, so the
        // addition itself rounds: 2.5 + R lies halfway and goes to the even 12582914, giving 2,
        // and 3.5 gives 4. The extra half of 2^23 keeps negative a in the same range. The compiler
        // must not cancel the two R, as it may under -ffast-math.
        constexpr float R = 0x1.8p23f;
        return Each([&](int l) { return static_cast<std::int32_t>((a.v[l] + R) - R); });
    }

    // The high and low words of each lane times m.
    static void MulHiLo(Int a, std::uint32_t m, Int& hi, Int& lo) {
        // The operands are widened as unsigned, so the full 64-bit product is kept: 0x80000000
        // times 4 is 2^33, which gives hi 2 and lo 0. As a is a copy, hi or lo may be the caller's
        // variable that was passed as a, but they must be two different variables.
        for (int l = 0; l < N; ++l) {
            const std::uint64_t p = std::uint64_t{U(a.v[l])} * m;
            hi.v[l] = Wrap(static_cast<std::uint32_t>(p >> 32));
            lo.v[l] = Wrap(static_cast<std::uint32_t>(p));
        }
    }
};

#if defined(__x86_64__)

// SSE2 has no 32-bit minimum, maximum, absolute value or blend: they are
// made from a comparison and the logical operations.
struct Sse2Lanes {
    // Needs no target attribute on its members, because SSE2 belongs to every x86-64 processor.
    static constexpr int Lanes = 4;
    using Int = __m128i;
    using Float = __m128;
    using Mask = __m128i;

    // The unaligned load and store are used throughout, so the arrays need only the alignment of
    // their elements.
    static Int Load(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::int32_t* p, Int a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a); }
    static Float LoadF(const float* p) { return _mm_loadu_ps(p); }
    static void StoreF(float* p, Float a) { _mm_storeu_ps(p, a); }
    static Int Splat(std::int32_t x) { return _mm_set1_epi32(x); }
    static Float SplatF(float x) { return _mm_set1_ps(x); }

    static Int Add(Int a, Int b) { return _mm_add_epi32(a, b); }
    static Int Sub(Int a, Int b) { return _mm_sub_epi32(a, b); }
    static Int And(Int a, Int b) { return _mm_and_si128(a, b); }
    static Int Or(Int a, Int b) { return _mm_or_si128(a, b); }
    static Int Xor(Int a, Int b) { return _mm_xor_si128(a, b); }
    static Int Select(Mask m, Int ifSet, Int ifClear) {
        // Chooses bit by bit, so a mask lane that is neither all ones nor all zeros would mix the
        // two values.
        return _mm_or_si128(_mm_and_si128(m, ifSet), _mm_andnot_si128(m, ifClear));
    }
    static Float SelectF(Mask m, Float ifSet, Float ifClear) {
        // The cast only changes the type of the register; no integer is converted to a float.
        const __m128 mf = _mm_castsi128_ps(m);
        return _mm_or_ps(_mm_and_ps(mf, ifSet), _mm_andnot_ps(mf, ifClear));
    }
    static Mask Less(Int a, Int b) { return _mm_cmplt_epi32(a, b); }
    static Int Min(Int a, Int b) { return Select(Less(a, b), a, b); }
    // The operands of Less are swapped against Min: a is kept where b < a, and b otherwise.
    static Int Max(Int a, Int b) { return Select(Less(b, a), a, b); }
    static Int Abs(Int a) {
        // The shift makes sign -1 for a negative lane and 0 for the others. Xor with -1 inverts
        // the bits and subtracting -1 adds one, which negates: -5 becomes 4, then 5. With sign 0
        // both steps leave the lane alone.
        const __m128i sign = _mm_srai_epi32(a, 31);
        return _mm_sub_epi32(_mm_xor_si128(a, sign), sign);
    }
    // The count is a template argument so that it reaches the intrinsic as a constant, which its
    // immediate form requires.
    template <int S>
    static Int ShiftLeft(Int a) { return _mm_slli_epi32(a, S); }
    template <int S>
    static Int ShiftRight(Int a) { return _mm_srli_epi32(a, S); }
    template <int S>
    static Int ShiftRightArith(Int a) { return _mm_srai_epi32(a, S); }
    // The instruction takes its count from the low 64 bits of a register, and the conversion
    // clears what lies above n.
    static Int ShiftLeftBy(Int a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static Int ShiftRightBy(Int a, int n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(n)); }

    static Mask LessF(Float a, Float b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
    static Mask AtLeastF(Float a, Float b) { return _mm_castps_si128(_mm_cmpge_ps(a, b)); }
    static Mask Test(Int words, Int bits) {
        // There is no integer "not equal" here: the comparison marks the lanes with no common bit,
        // and andnot against all ones inverts that.
        return _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(words, bits), _mm_setzero_si128()),
                                _mm_set1_epi32(-1));
    }
    static Mask BothMasks(Mask a, Mask b) { return _mm_and_si128(a, b); }
    static Int OrWhere(Int acc, Mask m, Int bits) { return _mm_or_si128(acc, _mm_and_si128(m, bits)); }
    // Collects the top bit of each lane, lane 0 in bit 0, so the result is 0 to 15. A mask lane
    // has all its bits equal, so this is the same bit that PortableLanes reads at the bottom.
    static std::uint32_t Bits(Mask m) { return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(m))); }

    static Float AddF(Float a, Float b) { return _mm_add_ps(a, b); }
    static Float SubF(Float a, Float b) { return _mm_sub_ps(a, b); }
    static Float MulF(Float a, Float b) { return _mm_mul_ps(a, b); }
    static Float MinF(Float a, Float b) { return _mm_min_ps(a, b); }
    static Float MaxF(Float a, Float b) { return _mm_max_ps(a, b); }
    // Clears the sign bit alone, so -0 becomes +0 and the magnitude is untouched.
    static Float AbsF(Float a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
    // A NaN or a value outside the 32-bit range comes out as 0x80000000, while the cast in
    // PortableLanes is undefined for it. The sets of lanes agree only for values that fit.
    static Int Truncate(Float a) { return _mm_cvttps_epi32(a); }
    // In the default rounding mode, to nearest, ties to even; the program
    // never changes it.
    static Int Round(Float a) { return _mm_cvtps_epi32(a); }

    static void MulHiLo(Int a, std::uint32_t m, Int& hi, Int& lo) {
        // The multiply reads just the low 32 bits of each 64-bit half, so m is spread as 64-bit
        // values and one multiply serves lanes 0 and 2 only.
        const __m128i mm = _mm_set1_epi64x(m);
        const __m128i even = _mm_mul_epu32(a, mm);
        // Moves lanes 1 and 3 down to where the multiply reads them.
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), mm);
        // The arguments run from lane 3 down to lane 0, so this selects lanes 1 and 3.
        const __m128i high = _mm_set_epi32(-1, 0, -1, 0);
        // The high words of the even products have to come down 32 bits into lanes 0 and 2. Those
        // of the odd products already lie in lanes 1 and 3 and only need their low words masked
        // off.
        hi = _mm_or_si128(_mm_srli_epi64(even, 32), _mm_and_si128(odd, high));
        // The reverse holds for the low words: the even ones are in place, and the odd ones move
        // up 32 bits into lanes 1 and 3.
        lo = _mm_or_si128(_mm_andnot_si128(high, even), _mm_slli_epi64(odd, 32));
    }
};

// Twice the width of Sse2Lanes, with the minimum, maximum and absolute value as single
// instructions. Each member carries the target attribute, so a new one must carry it too.
struct Avx2Lanes {
    static constexpr int Lanes = 8;
    using Int = __m256i;
    using Float = __m256;
    using Mask = __m256i;

    BER_AVX2_TARGET static Int Load(const std::int32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    BER_AVX2_TARGET static void Store(std::int32_t* p, Int a) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a);
    }
    BER_AVX2_TARGET static Float LoadF(const float* p) { return _mm256_loadu_ps(p); }
    BER_AVX2_TARGET static void StoreF(float* p, Float a) { _mm256_storeu_ps(p, a); }
    BER_AVX2_TARGET static Int Splat(std::int32_t x) { return _mm256_set1_epi32(x); }
    BER_AVX2_TARGET static Float SplatF(float x) { return _mm256_set1_ps(x); }

    BER_AVX2_TARGET static Int Add(Int a, Int b) { return _mm256_add_epi32(a, b); }
    BER_AVX2_TARGET static Int Sub(Int a, Int b) { return _mm256_sub_epi32(a, b); }
    BER_AVX2_TARGET static Int Min(Int a, Int b) { return _mm256_min_epi32(a, b); }
    BER_AVX2_TARGET static Int Max(Int a, Int b) { return _mm256_max_epi32(a, b); }
    BER_AVX2_TARGET static Int And(Int a, Int b) { return _mm256_and_si256(a, b); }
    BER_AVX2_TARGET static Int Or(Int a, Int b) { return _mm256_or_si256(a, b); }
    BER_AVX2_TARGET static Int Xor(Int a, Int b) { return _mm256_xor_si256(a, b); }
    BER_AVX2_TARGET static Int Abs(Int a) { return _mm256_abs_epi32(a); }
    template <int S>
    BER_AVX2_TARGET static Int ShiftLeft(Int a) { return _mm256_slli_epi32(a, S); }
    template <int S>
    BER_AVX2_TARGET static Int ShiftRight(Int a) { return _mm256_srli_epi32(a, S); }
    template <int S>
    BER_AVX2_TARGET static Int ShiftRightArith(Int a) { return _mm256_srai_epi32(a, S); }
    BER_AVX2_TARGET static Int ShiftLeftBy(Int a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    BER_AVX2_TARGET static Int ShiftRightBy(Int a, int n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(n)); }

    // AVX2 compares integers only for equality and "greater than", so a < b is asked as b > a.
    BER_AVX2_TARGET static Mask Less(Int a, Int b) { return _mm256_cmpgt_epi32(b, a); }
    // The ordered predicate is false when an operand is NaN, which matches the plain < of
    // PortableLanes.
    BER_AVX2_TARGET static Mask LessF(Float a, Float b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }
    BER_AVX2_TARGET static Mask AtLeastF(Float a, Float b) {
        return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OQ));
    }
    BER_AVX2_TARGET static Mask Test(Int words, Int bits) {
        // The comparison marks the lanes without a common bit; xor with all ones turns that into
        // the lanes that have one.
        return _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(words, bits), _mm256_setzero_si256()),
                                _mm256_set1_epi32(-1));
    }
    BER_AVX2_TARGET static Mask BothMasks(Mask a, Mask b) { return _mm256_and_si256(a, b); }
    // With a logical blend: the variable blends take two or three
    // micro-operations on recent Intel cores.
    BER_AVX2_TARGET static Int Select(Mask m, Int ifSet, Int ifClear) {
        // Where m is all ones, ifClear cancels itself out and ifSet is left; where m is 0, the
        // second term vanishes and ifClear is left.
        return _mm256_xor_si256(ifClear, _mm256_and_si256(m, _mm256_xor_si256(ifSet, ifClear)));
    }
    BER_AVX2_TARGET static Float SelectF(Mask m, Float ifSet, Float ifClear) {
        // Goes through the integer Select on the raw bits, so NaNs and signed zeros pass
        // unchanged.
        return _mm256_castsi256_ps(Select(m, _mm256_castps_si256(ifSet), _mm256_castps_si256(ifClear)));
    }
    BER_AVX2_TARGET static Int OrWhere(Int acc, Mask m, Int bits) {
        return _mm256_or_si256(acc, _mm256_and_si256(m, bits));
    }
    BER_AVX2_TARGET static std::uint32_t Bits(Mask m) {
        return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
    }

    BER_AVX2_TARGET static Float AddF(Float a, Float b) { return _mm256_add_ps(a, b); }
    BER_AVX2_TARGET static Float SubF(Float a, Float b) { return _mm256_sub_ps(a, b); }
    BER_AVX2_TARGET static Float MulF(Float a, Float b) { return _mm256_mul_ps(a, b); }
    BER_AVX2_TARGET static Float MinF(Float a, Float b) { return _mm256_min_ps(a, b); }
    BER_AVX2_TARGET static Float MaxF(Float a, Float b) { return _mm256_max_ps(a, b); }
    BER_AVX2_TARGET static Float AbsF(Float a) {
        return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    }
    BER_AVX2_TARGET static Int Truncate(Float a) { return _mm256_cvttps_epi32(a); }
    // Rounds in the current rounding mode, so this too relies on the default one, to nearest with
    // ties to even.
    BER_AVX2_TARGET static Int Round(Float a) { return _mm256_cvtps_epi32(a); }

    BER_AVX2_TARGET static void MulHiLo(Int a, std::uint32_t m, Int& hi, Int& lo) {
        // Works as in Sse2Lanes, even and odd lanes multiplied apart, but a blend puts them
        // together: 0xAA is 10101010 in binary and takes lanes 1, 3, 5 and 7 from the second
        // operand.
        const __m256i mm = _mm256_set1_epi64x(m);
        const __m256i even = _mm256_mul_epu32(a, mm);
        const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), mm);
        hi = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
        lo = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC bug 105593, as in ber/noise/philox.cpp

// A Mask here is a 16-bit number, not a vector, so And, Or and the other Int operations do not
// accept it. A kernel must handle masks through BothMasks, Select, SelectF, OrWhere and Bits, or
// it will compile for the other lanes and not for these.
struct Avx512Lanes {
    static constexpr int Lanes = 16;
    using Int = __m512i;
    using Float = __m512;
    using Mask = __mmask16;

    BER_AVX512_TARGET static Int Load(const std::int32_t* p) { return _mm512_loadu_si512(p); }
    BER_AVX512_TARGET static void Store(std::int32_t* p, Int a) { _mm512_storeu_si512(p, a); }
    BER_AVX512_TARGET static Float LoadF(const float* p) { return _mm512_loadu_ps(p); }
    BER_AVX512_TARGET static void StoreF(float* p, Float a) { _mm512_storeu_ps(p, a); }
    BER_AVX512_TARGET static Int Splat(std::int32_t x) { return _mm512_set1_epi32(x); }
    BER_AVX512_TARGET static Float SplatF(float x) { return _mm512_set1_ps(x); }

    BER_AVX512_TARGET static Int Add(Int a, Int b) { return _mm512_add_epi32(a, b); }
    BER_AVX512_TARGET static Int Sub(Int a, Int b) { return _mm512_sub_epi32(a, b); }
    BER_AVX512_TARGET static Int Min(Int a, Int b) { return _mm512_min_epi32(a, b); }
    BER_AVX512_TARGET static Int Max(Int a, Int b) { return _mm512_max_epi32(a, b); }
    BER_AVX512_TARGET static Int And(Int a, Int b) { return _mm512_and_si512(a, b); }
    BER_AVX512_TARGET static Int Or(Int a, Int b) { return _mm512_or_si512(a, b); }
    BER_AVX512_TARGET static Int Xor(Int a, Int b) { return _mm512_xor_si512(a, b); }
    BER_AVX512_TARGET static Int Abs(Int a) { return _mm512_abs_epi32(a); }
    template <int S>
    BER_AVX512_TARGET static Int ShiftLeft(Int a) { return _mm512_slli_epi32(a, S); }
    template <int S>
    BER_AVX512_TARGET static Int ShiftRight(Int a) { return _mm512_srli_epi32(a, S); }
    template <int S>
    BER_AVX512_TARGET static Int ShiftRightArith(Int a) { return _mm512_srai_epi32(a, S); }
    BER_AVX512_TARGET static Int ShiftLeftBy(Int a, int n) { return _mm512_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    BER_AVX512_TARGET static Int ShiftRightBy(Int a, int n) { return _mm512_srl_epi32(a, _mm_cvtsi32_si128(n)); }

    BER_AVX512_TARGET static Mask Less(Int a, Int b) { return _mm512_cmplt_epi32_mask(a, b); }
    BER_AVX512_TARGET static Mask LessF(Float a, Float b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    BER_AVX512_TARGET static Mask AtLeastF(Float a, Float b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ); }
    // Sets the mask bit directly where the two words share a bit, with no comparison against zero
    // to invert.
    BER_AVX512_TARGET static Mask Test(Int words, Int bits) { return _mm512_test_epi32_mask(words, bits); }
    BER_AVX512_TARGET static Mask BothMasks(Mask a, Mask b) { return _kand_mask16(a, b); }
    BER_AVX512_TARGET static Int Select(Mask m, Int ifSet, Int ifClear) {
        // The blend takes its last operand where the mask bit is set, hence ifClear before ifSet.
        return _mm512_mask_blend_epi32(m, ifClear, ifSet);
    }
    BER_AVX512_TARGET static Float SelectF(Mask m, Float ifSet, Float ifClear) {
        return _mm512_mask_blend_ps(m, ifClear, ifSet);
    }
    // The first acc is what lanes outside m keep, the second is the operand of the or; both must
    // be acc for the other lanes to stay as they were.
    BER_AVX512_TARGET static Int OrWhere(Int acc, Mask m, Int bits) { return _mm512_mask_or_epi32(acc, m, acc, bits); }
    // The mask already has bit l for lane l, so it is only widened.
    BER_AVX512_TARGET static std::uint32_t Bits(Mask m) { return static_cast<std::uint32_t>(m); }

    BER_AVX512_TARGET static Float AddF(Float a, Float b) { return _mm512_add_ps(a, b); }
    BER_AVX512_TARGET static Float SubF(Float a, Float b) { return _mm512_sub_ps(a, b); }
    BER_AVX512_TARGET static Float MulF(Float a, Float b) { return _mm512_mul_ps(a, b); }
    BER_AVX512_TARGET static Float MinF(Float a, Float b) { return _mm512_min_ps(a, b); }
    BER_AVX512_TARGET static Float MaxF(Float a, Float b) { return _mm512_max_ps(a, b); }
    BER_AVX512_TARGET static Float AbsF(Float a) { return _mm512_abs_ps(a); }
    BER_AVX512_TARGET static Int Truncate(Float a) { return _mm512_cvttps_epi32(a); }
    BER_AVX512_TARGET static Int Round(Float a) { return _mm512_cvtps_epi32(a); }

    BER_AVX512_TARGET static void MulHiLo(Int a, std::uint32_t m, Int& hi, Int& lo) {
        const __m512i mm = _mm512_set1_epi64(m);
        const __m512i even = _mm512_mul_epu32(a, mm);
        const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(a, 32), mm);
        // The odd lanes 1, 3 up to 15, one mask bit each, which the blends take from their last
        // operand.
        constexpr __mmask16 Odd = 0xAAAA;
        hi = _mm512_mask_blend_epi32(Odd, _mm512_srli_epi64(even, 32), odd);
        lo = _mm512_mask_blend_epi32(Odd, even, _mm512_slli_epi64(odd, 32));
    }
};

#pragma GCC diagnostic pop

#endif

// The portable lanes of a bundle: 8, which the compiler vectorises as it can.
using Portable = PortableLanes<8>;

// A lane array of words or floats as the 32-bit integers the lanes load and
// store.
template <typename T>
std::int32_t* AsInts(T* p) {
    // Only the pointer type changes and no value is converted. T must be four bytes wide, or the
    // lanes would not line up with the elements.
    return reinterpret_cast<std::int32_t*>(p);
}
template <typename T>
const std::int32_t* AsInts(const T* p) {
    // Keeps the const, so the result fits Load but not Store.
    return reinterpret_cast<const std::int32_t*>(p);
}

}  // namespace lanes

#define BER_NO_TARGET

// Calls the kernel of the given lanes, Simd simd: Name##Portable,
// Name##Sse2, Name##Avx2 or Name##Avx512.
#if defined(__x86_64__)
#define BER_DISPATCH(simd, Name, ...)                          \
    switch (simd) {                                            \
    case Simd::Avx512: return Name##Avx512(__VA_ARGS__);       \
    case Simd::Avx2: return Name##Avx2(__VA_ARGS__);           \
    case Simd::Sse2: return Name##Sse2(__VA_ARGS__);           \
    case Simd::Portable: break;                                \
    }                                                          \
    return Name##Portable(__VA_ARGS__)
#else
// Other machines have the portable kernel alone, and simd goes unused. Both forms expand to return
// statements, so nothing after the macro in a function runs, and on x86-64 all four kernels must
// be declared under the common name.
#define BER_DISPATCH(simd, Name, ...) return Name##Portable(__VA_ARGS__)
#endif
