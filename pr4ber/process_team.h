// The processes that share one run. Started by an MPI launcher (mpirun,
// srun), pr4ber joins the other processes of its job: each runs its share of
// the blocks of every batch, and the batch's counts are added up over all of
// them. Started any other way, it runs alone and never touches MPI, so that it
// starts as quickly as ever and needs no MPI runtime set up.
#pragma once

#include "ber/engine/cores.h"
#include "ber/engine/engine.h"

#include <optional>

// This process's rank as an MPI launcher gave it in the environment (Open
// MPI's mpirun, or a launcher speaking PMIx or PMI: srun --mpi=pmix or pmi2,
// MPICH's Hydra); empty when no launcher started it.
std::optional<int> LauncherRank();

// Whether this build of pr4ber can share a run among processes.
bool BuiltWithMpi();

class ProcessTeam {
public:
    // Joins the launcher's processes when there is a launcher and this build
    // has MPI; otherwise stays alone.
    ProcessTeam();
    // Leaves the team in order (MPI_Finalize), waiting for the others.
    ~ProcessTeam();
    ProcessTeam(const ProcessTeam&) = delete;
    ProcessTeam& operator=(const ProcessTeam&) = delete;

    // Rank 0 of 1 with no Sum when alone; otherwise Sum adds up over every
    // process with MPI_Allreduce and must be called by all of them alike,
    // from the thread that made the team.
    const Cooperation& Members() const { return members_; }
    bool Joined() const { return joined_; }

    // Ends every process of the team at once with `exitCode` (MPI_Abort),
    // for a process that cannot go on while the others may be waiting for
    // it in a sum. Does nothing when alone.
    void Abort(int exitCode);

private:
    Cooperation members_;
    bool joined_ = false;
};
