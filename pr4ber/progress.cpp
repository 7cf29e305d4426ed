#include "pr4ber/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// How often the line is redrawn, and how long a point must have run before
// it is first drawn, so that a quick point leaves no flicker.
constexpr auto RedrawPeriod = std::chrono::milliseconds(250);
constexpr double FirstDrawSeconds = 0.2;

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;  // the terminal went away; progress is not worth an error
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

ProgressDisplay::ProgressDisplay(const EngineSettings& settings, int points, const LiveProgress& live, int fd)
    : settings_(settings), points_(points), live_(live), fd_(fd) {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, RedrawPeriod);
            if (!stop_ && active_) Draw();
        }
    });
}

ProgressDisplay::~ProgressDisplay() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        Clear();
    }
    wake_.notify_all();
    thread_.join();
}

void ProgressDisplay::StartPoint(int index, double snrDb) {
    std::lock_guard lock(mutex_);
    index_ = index;
    snrDb_ = snrDb;
    biased_ = -1;
    started_ = Clock::now();
    active_ = true;
}

void ProgressDisplay::EndPoint() {
    std::lock_guard lock(mutex_);
    active_ = false;
    Clear();
}

void ProgressDisplay::Draw() {
    ProgressSnapshot s;
    s.Point = index_ + 1;
    s.Points = points_;
    s.SnrDb = snrDb_;
    // Each importance-sampled detector's run counts its time from its start.
    s.Biased = live_.Biased.load();
    if (s.Biased != biased_) {
        biased_ = s.Biased;
        started_ = Clock::now();
    }
    s.Seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    if (s.Seconds < FirstDrawSeconds) return;
    s.Bits = live_.Bits.load();
    for (int d = 0; d < DetectorKinds; ++d) {
        s.Errors[d] = live_.Errors[d].load();
        s.RelativeHalfWidth[d] = live_.RelativeHalfWidth[d].load();
    }
    std::string line = ProgressLine(s, settings_);
    // A line that wraps could no longer be redrawn in place.
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col) {
        line.resize(size.ws_col - 1);
    }
    WriteAll(fd_, "\r" + line + "\033[K");
    drawn_ = true;
}

void ProgressDisplay::Clear() {
    if (!drawn_) return;
    WriteAll(fd_, "\r\033[K");
    drawn_ = false;
}
