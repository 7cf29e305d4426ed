// The team of a pr4ber built without MPI: always alone.
#include "pr4ber/process_team.h"

bool BuiltWithMpi() { return false; }

ProcessTeam::ProcessTeam() = default;

ProcessTeam::~ProcessTeam() = default;

void ProcessTeam::Abort(int) {}
