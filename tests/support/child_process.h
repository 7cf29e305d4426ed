// Runs a program as a child process and collects what it writes, with its
// standard error on a pipe or on a pseudo-terminal, as a person's terminal
// would be; can send it a signal once its output shows something, close its
// standard output's pipe from the start, as a reader that has gone, and
// limit the size of the files it writes, as a full disk would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace child_process {

struct Outcome {
    int ExitCode = -1;  // -1 when it did not exit by itself
    std::string Out, Err;
    bool TimedOut = false;
    bool Interrupted = false;  // the signal was sent
};

struct Options {
    bool StderrTerminal = false;
    // Looked at after every read: once it returns true, `Signal` is sent.
    std::function<bool(const std::string& out, const std::string& err)> InterruptWhen;
    int Signal = SIGINT;
    bool CloseStdout = false;
    // The largest file the child may write, in bytes (0: no limit); a write
    // beyond it fails (EFBIG) once SIGXFSZ is ignored, as one beyond a full
    // disk does (ENOSPC).
    std::uint64_t FileSizeLimit = 0;
    // The most memory the child may map, in bytes (0: no limit), as a
    // machine short of memory or `ulimit -v` would leave it.
    std::uint64_t AddressSpaceLimit = 0;
    // A file standard output goes to instead of a pipe (/dev/full, say);
    // nothing of it is collected.
    std::string StdoutPath;
    double TimeoutSeconds = 240;
};

inline Outcome Run(const std::string& program, const std::vector<std::string>& args, const Options& options = {}) {
    Outcome outcome;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (::pipe(out) != 0) return outcome;
    if (options.StderrTerminal) {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 250;
        if (::openpty(&err[0], &err[1], nullptr, nullptr, &size) != 0) return outcome;
    } else if (::pipe(err) != 0) {
        return outcome;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (options.FileSizeLimit > 0) {
            const rlimit limit{options.FileSizeLimit, options.FileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.AddressSpaceLimit > 0) {
            const rlimit limit{options.AddressSpaceLimit, options.AddressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        if (options.StdoutPath.empty()) {
            ::dup2(out[1], 1);
        } else {
            const int file = ::open(options.StdoutPath.c_str(), O_WRONLY);
            ::dup2(file, 1);
            ::close(file);
        }
        ::dup2(err[1], 2);
        for (int fd : {null, out[0], out[1], err[0], err[1]}) ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (options.CloseStdout || !options.StdoutPath.empty()) {
        ::close(out[0]);
        out[0] = -1;
    }

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.TimeoutSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.Out, &outcome.Err};
    int open = out[0] < 0 ? 1 : 2;
    while (open > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            outcome.TimedOut = true;
            break;
        }
        if (::poll(fds, 2, 100) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {  // a pseudo-terminal ends with EIO
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (!outcome.Interrupted && options.InterruptWhen && options.InterruptWhen(outcome.Out, outcome.Err)) {
            ::kill(pid, options.Signal);
            outcome.Interrupted = true;
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) ::close(p.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.ExitCode = WEXITSTATUS(status);
    return outcome;
}

}  // namespace child_process
