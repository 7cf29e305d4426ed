// What the environment tells a process about its place in a team: the same
// with or without MPI.
#include "pr4ber/process_team.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

std::optional<int> LauncherRank() {
    // Each launcher hands its processes their rank in the environment; a
    // process started from a shell or a batch script has none of these.
    for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"}) {
        if (const char* value = std::getenv(name)) {
            try {
                return std::stoi(value);
            } catch (const std::exception&) {
                return -1;  // a launcher, though one that says nothing useful
            }
        }
    }
    return std::nullopt;
}

int UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    // More cores than a cpu_set_t holds: none of them is held back.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
