// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal closed). Once the run is
// under way, the first asks it to stop, so that the point in work ends early,
// is kept marked incomplete, and every file is written; a second ends the
// program at once. Before the run, the first ends it at once. Ending at
// once removes the file being written, whose temporary name no one else
// would ever clear away.
#pragma once

#include <atomic>
#include <string>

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

// A new file beside `target`, under a name of its own (".NAME.XXXXXX.EXT",
// by mkstemps), for writing before the rename into place; marked for
// removal should the program end at once while it exists, and removed when
// it goes out of scope unless kept. One at a time.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return fd_; }  // -1 when it could not be created, or is closed
    int Error() const { return error_; }    // why it could not be created (errno), or 0
    const std::string& Path() const { return path_; }
    int Close();  // 0, or why the close failed (errno)
    void Keep();  // renamed into place: not to be removed

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool kept_ = false;
};
