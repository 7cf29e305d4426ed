#include "raster/buffers/lanes.h"

#include "raster/buffers/byte_lanes.h"

namespace byte_lanes {

namespace {

Lanes Widest() {
    Lanes widest = Lanes::Portable;
    for (const Lanes lanes : AllLanes) {
        if (Offered(lanes)) widest = lanes;
    }
    return widest;
}

}  // namespace

// Zero, the portable lanes, until this runs: a routine called during static
// initialisation is merely slower.
Lanes activeLanes = Widest();

const char* Name(Lanes lanes) {
    switch (lanes) {
        case Lanes::Sse2:
            return "sse2";
        case Lanes::Avx2:
            return "avx2";
        case Lanes::Avx512:
            return "avx512";
        case Lanes::Portable:
            break;
    }
    return "portable";
}

bool Offered(Lanes lanes) {
#if RASTER_SSE2
    // __builtin_cpu_supports counts the wide registers only where the system
    // saves them. The initialisation of activeLanes may come before the
    // constructor that reads the processor's answers, hence the init call.
    __builtin_cpu_init();
    switch (lanes) {
        case Lanes::Portable:
        case Lanes::Sse2:
            return true;
        case Lanes::Avx2:
            return __builtin_cpu_supports("avx2");
        case Lanes::Avx512:
            return __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return lanes == Lanes::Portable;
#endif
}

Lanes ActiveLanes() {
    return activeLanes;
}

bool UseLanes(Lanes lanes) {
    if (!Offered(lanes)) return false;
    activeLanes = lanes;
    return true;
}

}  // namespace byte_lanes
