// The vector instruction sets that the engine's fast kernels have variants
// for. Every variant gives the same bits as the portable one; the engine uses
// the widest that the processor offers, and the tests run each in turn.
// SSE2, which every x86-64 processor has, is the level of the lanes that
// decide several blocks at once (ber/blocks/bundle.h); the kernels without an SSE2
// variant of their own run their portable code there, which the compiler
// vectorises for SSE2 anyway.
#pragma once

#include <span>

// For a plain loop that the compiler vectorises: one copy of the function per
// instruction set, chosen when the program loads. Such loops keep to exact
// IEEE arithmetic, so every copy gives the same results.
#if defined(__x86_64__)
#define BER_VECTOR_CLONES __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define BER_VECTOR_CLONES
#endif

enum class Simd { Portable, Sse2, Avx2, Avx512 };

// Whether this processor can run `level`.
bool SimdSupported(Simd level);

// The widest variant this processor can run.
Simd BestSimd();

// Every variant this processor can run, narrowest first.
std::span<const Simd> SupportedSimd();

const char* SimdName(Simd level);
