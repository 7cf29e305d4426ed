/*
 * Computes Philox4x32-10 for several blocks at once, a different block in each vector lane while
 * the index, stream and key are common to all lanes. PhiloxBlocks dispatches on the instruction
 * set to an entry point that instantiates the one shared loop with that set's lane type. The
 * caller sizes its list of blocks by BundleLanes for the same Simd value, since the loop takes one
 * block per lane. Nothing is kept between calls.
 */
#include "ber/noise/philox_lanes.h"

#include "ber/noise/lane_vectors.h"

#include <cassert>

// The lanes' templates pass vectors by value between functions that every
// entry point inlines into itself, so the calling convention that GCC warns
// about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

namespace {

// Philox4x32-10 with the counter's words in four vectors (ber/noise/philox.cpp):
// word 0 the counter, words 1 and 2 each lane's block, word 3 the stream.
template <typename V>
void PhiloxLoop(RandomKey key, Stream stream, std::span<const std::uint64_t> blocks, std::uint32_t first, int n,
                const std::array<std::uint32_t*, 4>& out, int stride) {
    using Int = typename V::Int;
    constexpr int L = V::Lanes;
    // Philox's two round multipliers and two key increments; changing any of them changes every
    // number drawn here.
    constexpr std::uint32_t M0 = 0xD2511F53u, M1 = 0xCD9E8D57u, W0 = 0x9E3779B9u, W1 = 0xBB67AE85u;
    // Aligned to 64 bytes, the size of the widest vector, 16 lanes of 32 bits.
    alignas(64) std::int32_t low[L], high[L];
    for (int l = 0; l < L; ++l) {
        // A 64-bit block number is split over two counter words: block 2^48 + 5 gives low 5 and
        // high 65536.
        low[l] = static_cast<std::int32_t>(blocks[l]);
        high[l] = static_cast<std::int32_t>(blocks[l] >> 32);
    }
    const Int blockLow = V::Load(low), blockHigh = V::Load(high);
    const Int streamWord = V::Splat(static_cast<std::int32_t>(stream));
    for (int i = 0; i < n; ++i) {
        // The index is added unsigned, so it wraps modulo 2^32 instead of overflowing a signed
        // integer.
        Int x0 = V::Splat(static_cast<std::int32_t>(first + static_cast<std::uint32_t>(i)));
        Int x1 = blockLow, x2 = blockHigh, x3 = streamWord;
        std::uint32_t k0 = key.Seed, k1 = key.Point;
        for (int r = 0; r < 10; ++r) {
            Int hi0, lo0, hi1, lo1;
            // Both products come first, as they need x0 and x2 from before the round. Below, x1
            // and x3 are likewise overwritten only once their old values have gone into x0 and x2.
            V::MulHiLo(x0, M0, hi0, lo0);
            V::MulHiLo(x2, M1, hi1, lo1);
            x0 = V::Xor(V::Xor(hi1, x1), V::Splat(static_cast<std::int32_t>(k0)));
            x1 = lo1;
            x2 = V::Xor(V::Xor(hi0, x3), V::Splat(static_cast<std::int32_t>(k1)));
            x3 = lo0;
            // Stepped after the round, so the first round uses the seed and point unchanged.
            k0 += W0;
            k1 += W1;
        }
        // Each store writes one row of L words: with a stride of 8, lane 3 of the third counter (i
        // = 2) lands at 2 * 8 + 3 = 19. A stride below L would let rows overwrite each other.
        V::Store(AsInts(out[0] + i * stride), x0);
        V::Store(AsInts(out[1] + i * stride), x1);
        V::Store(AsInts(out[2] + i * stride), x2);
        V::Store(AsInts(out[3] + i * stride), x3);
    }
}

// Each set of lanes' entry point, which inlines the lane operations (which
// carry the instruction set) into itself.
#define BER_PHILOX_LANES(Suffix, Target, V)                                                                    \
    Target __attribute__((flatten)) void PhiloxBlocks##Suffix(RandomKey key, Stream stream,                    \
                                                              std::span<const std::uint64_t> blocks,           \
                                                              std::uint32_t first, int n,                      \
                                                              const std::array<std::uint32_t*, 4>& out,        \
                                                              int stride) {                                    \
        PhiloxLoop<V>(key, stream, blocks, first, n, out, stride);                                             \
    }

BER_PHILOX_LANES(Portable, BER_NO_TARGET, Portable)
#if defined(__x86_64__)
BER_PHILOX_LANES(Sse2, BER_NO_TARGET, Sse2Lanes)
BER_PHILOX_LANES(Avx2, BER_AVX2_TARGET, Avx2Lanes)
BER_PHILOX_LANES(Avx512, BER_AVX512_TARGET, Avx512Lanes)
#endif

}  // namespace

int BundleLanes(Simd simd) {
    switch (simd) {
    case Simd::Sse2: return Sse2Lanes::Lanes;
    case Simd::Avx2: return Avx2Lanes::Lanes;
    case Simd::Avx512: return Avx512Lanes::Lanes;
    // Shares the return below with values outside the enumerators.
    case Simd::Portable: break;
    }
    return Portable::Lanes;
}

void PhiloxBlocks(RandomKey key, Stream stream, std::span<const std::uint64_t> blocks, std::uint32_t first, int n,
                  const std::array<std::uint32_t*, 4>& out, int stride, Simd simd) {
    // The loop reads one block per lane without looking at the span's size, so the count must
    // match exactly; builds with NDEBUG drop this check.
    assert(static_cast<int>(blocks.size()) == BundleLanes(simd));
    BER_DISPATCH(simd, PhiloxBlocks, key, stream, blocks, first, n, out, stride);
}

}  // namespace lanes
