// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal closed). Once the run is
// under way, the first asks it to stop, so that the point in work ends early,
// is kept marked incomplete, and every file is written; a second ends the
// program at once. Before the run, the first ends it at once. Ending at
// once removes the file being written, whose temporary name no one else
// would ever clear away.
#pragma once

#include <atomic>

// Installs the handlers; a signal ends the program at once until
// LetSignalsStopTheRun(). Also ignores SIGPIPE and SIGXFSZ, so that a reader
// gone from a pipe, or a file beyond the size limit, shows as a failed write
// instead of ending the program without its files.
void InstallStopHandlers();
void LetSignalsStopTheRun();

// Set by the first signal of the run; the engine's cancel flag.
const std::atomic<bool>& StopRequested();

// The number of the signal that asked to stop, or 0.
int StopSignal();

// Asks the run to stop as a signal would, with `signal`'s exit code.
void RequestStop(int signal);
