/*
 * Asks the processor which instruction sets it has and keeps the answer for the life of the
 * program. SupportedSimd filters the levels through SimdSupported, and BestSimd takes the last of
 * that list.
 */
#include "ber/noise/simd.h"

#include <vector>

bool SimdSupported(Simd level) {
#if defined(__x86_64__)
    switch (level) {
    case Simd::Portable:
    case Simd::Sse2: return true;
    case Simd::Avx2: return __builtin_cpu_supports("avx2");
    case Simd::Avx512:
        // All four extensions are required together; AVX-512F alone does not qualify.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    }
    return false;
#else
    return level == Simd::Portable;
#endif
}

Simd BestSimd() {
    // The list runs narrowest first and always holds Portable, so back() exists and is the widest.
    static const Simd best = SupportedSimd().back();
    return best;
}

std::span<const Simd> SupportedSimd() {
    static const std::vector<Simd> supported = [] {
        std::vector<Simd> levels;
        for (Simd level : {Simd::Portable, Simd::Sse2, Simd::Avx2, Simd::Avx512}) {
            if (SimdSupported(level)) levels.push_back(level);
        }
        return levels;
    }();
    // The span views a static vector, so it stays valid after the return.
    return supported;
}

const char* SimdName(Simd level) {
    switch (level) {
    case Simd::Portable: return "portable";
    case Simd::Sse2: return "SSE2";
    case Simd::Avx2: return "AVX2";
    case Simd::Avx512: return "AVX-512";
    }
    return "?";
}
