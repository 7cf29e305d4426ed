// Ctrl-C (SIGINT) and SIGTERM: the first asks the run to stop, so that the
// point in work ends early, is kept marked incomplete, and every file is
// written; a second ends the program at once.
#pragma once

#include <atomic>

void InstallStopHandlers();

// Set by the first signal; the engine's cancel flag.
const std::atomic<bool>& StopRequested();

// The number of the first signal, or 0 when none came.
int StopSignal();
