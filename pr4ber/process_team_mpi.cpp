// The team through MPI: the only file of pr4ber that includes mpi.h.
#include "pr4ber/process_team.h"

#include <mpi.h>

#include <climits>
#include <stdexcept>

bool BuiltWithMpi() { return true; }

ProcessTeam::ProcessTeam() {
    if (!LauncherRank()) return;
    // Only the thread that made the team calls MPI; the engine's workers
    // never do. MPI takes no arguments of its own from pr4ber's command line.
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
    joined_ = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &members_.Rank);
    MPI_Comm_size(MPI_COMM_WORLD, &members_.Size);
    // MPI's default error handler ends the whole job on a failed call, which
    // is all a run that lost a process can do.
    members_.Sum = [](std::span<std::uint64_t> values) {
        if (values.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("too many counts to add up");
        MPI_Allreduce(MPI_IN_PLACE, values.data(), static_cast<int>(values.size()), MPI_UINT64_T, MPI_SUM,
                      MPI_COMM_WORLD);
    };
}

ProcessTeam::~ProcessTeam() {
    if (joined_) MPI_Finalize();
}

void ProcessTeam::Abort(int exitCode) {
    if (joined_) MPI_Abort(MPI_COMM_WORLD, exitCode);
}
