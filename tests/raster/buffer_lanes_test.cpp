// The whole-buffer routines' choice of vector lanes. What each set of lanes
// computes is checked by the buffer tests, run once on every set.
#include "raster/buffers/lanes.h"

#include <gtest/gtest.h>

namespace {

using byte_lanes::Lanes;

// Asked of the processor here, apart from the library's own choice.
Lanes WidestOnOffer() {
#if defined(RASTER_PORTABLE) || !defined(__SSE2__)
    return Lanes::Portable;
#else
    if (__builtin_cpu_supports("avx512bw")) return Lanes::Avx512;
    if (__builtin_cpu_supports("avx2")) return Lanes::Avx2;
    return Lanes::Sse2;
#endif
}

TEST(BufferLanes, TheRoutinesStartOnTheWidestLanesOnOffer) {
    EXPECT_STREQ(byte_lanes::Name(byte_lanes::ActiveLanes()), byte_lanes::Name(WidestOnOffer()));
}

TEST(BufferLanes, LanesNotOfferedAreRefusedAndTheChoiceStays) {
    const Lanes start = byte_lanes::ActiveLanes();
    for (const Lanes lanes : byte_lanes::AllLanes) {
        SCOPED_TRACE(byte_lanes::Name(lanes));
        const bool offered = lanes <= WidestOnOffer();
        EXPECT_EQ(byte_lanes::Offered(lanes), offered);
        byte_lanes::UseLanes(Lanes::Portable);
        EXPECT_EQ(byte_lanes::UseLanes(lanes), offered);
        EXPECT_EQ(byte_lanes::ActiveLanes(), offered ? lanes : Lanes::Portable);
    }
    byte_lanes::UseLanes(start);
}

}  // namespace
