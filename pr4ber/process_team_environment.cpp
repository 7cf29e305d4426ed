// What the environment tells a process about its place in a team: the same
// with or without MPI.
#include "pr4ber/process_team.h"


#include <cstdlib>
#include <stdexcept>
#include <string>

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
