// The vector lanes that the whole-buffer routines run on, and the choice
// among them. The routines start on the widest lanes that both this build
// and the processor offer; the tests and the benchmarks switch lanes to
// check and time each one. The program never switches.
#pragma once

namespace byte_lanes {

// Portable is the plain per-byte code, which the compiler vectorises as
// well as it can; the others are written for 16, 32 and 64 bytes a step.
enum class Lanes { Portable, Sse2, Avx2, Avx512 };

inline constexpr Lanes AllLanes[] = {Lanes::Portable, Lanes::Sse2, Lanes::Avx2, Lanes::Avx512};

// "portable", "sse2", "avx2" or "avx512".
const char* Name(Lanes lanes);

// Whether this build has the lanes and this processor runs them. A build
// with RASTER_PORTABLE offers the portable lanes alone.
bool Offered(Lanes lanes);

// The lanes the routines use now.
Lanes ActiveLanes();

// Makes the routines use the given lanes from now on; lanes that are not
// offered are refused (false) and the choice stays as it was.
bool UseLanes(Lanes lanes);

}  // namespace byte_lanes
