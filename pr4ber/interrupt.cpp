#include "pr4ber/interrupt.h"

#include "results/temporary_file.h"

#include <unistd.h>

#include <csignal>

namespace {

// Only lock-free atomics may be touched inside a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<bool> stoppable{false};
std::atomic<bool> requested{false};
std::atomic<int> firstSignal{0};

extern "C" void OnStopSignal(int signal) {
    if (stoppable.load()) {
        // The signal is stored first, so that whoever sees the request sees it too.
        int none = 0;
        firstSignal.compare_exchange_strong(none, signal);
        if (!requested.exchange(true)) return;
        // The second request: leave the cursor on a fresh line below the progress line.
        const char newline = '\n';
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, &newline, 1);
    }
    RemoveMarkedTemporary();
    ::_exit(128 + signal);
}

}  // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void LetSignalsStopTheRun() { stoppable = true; }

const std::atomic<bool>& StopRequested() { return requested; }

int StopSignal() { return firstSignal; }

void RequestStop(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    requested = true;
}
