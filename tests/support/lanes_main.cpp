// main() for the whole-buffer routines' tests on one set of vector lanes,
// named by --lanes=portable, sse2, avx2 or avx512; without it, the lanes the
// routines start on. On lanes that this build or this processor lacks, every
// test is skipped.
#include "raster/buffers/lanes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lanes=", 8) == 0) name = argv[i] + 8;
    }
    if (name == nullptr) return RUN_ALL_TESTS();
    const byte_lanes::Lanes* chosen = nullptr;
    for (const byte_lanes::Lanes& lanes : byte_lanes::AllLanes) {
        if (std::strcmp(byte_lanes::Name(lanes), name) == 0) chosen = &lanes;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "%s: no lanes called '%s'\n", argv[0], name);
        return 2;
    }
    if (!byte_lanes::UseLanes(*chosen)) {
        // In GoogleTest's words, so that CTest reports the tests as skipped.
        std::printf("[  SKIPPED ] this build or processor has no %s lanes\n", name);
        return 0;
    }
    return RUN_ALL_TESTS();
}
