#include "pr4ber/interrupt.h"

#include <unistd.h>

#include <csignal>

namespace {

// Only lock-free atomics may be touched inside a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<bool> requested{false};
std::atomic<int> firstSignal{0};

extern "C" void OnStopSignal(int signal) {
    // The signal is stored first, so that whoever sees the request sees it too.
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    if (requested.exchange(true)) {
        // The second request: quit now, leaving the cursor on a fresh line.
        const char newline = '\n';
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, &newline, 1);
        ::_exit(128 + signal);
    }
}

}  // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopRequested() { return requested; }

int StopSignal() { return firstSignal; }
