// How smoothly the running scope ticks while a window of the Measure menu
// works beside it: the real program's window, its 50 ms timer started as a
// click on the display starts it, and the time between ticks recorded for a
// while, with or without a measuring window at work. Prints the count and
// the percentiles of the intervals, how much later than 50 ms they came, and
// the share of a core that the window's thread used meanwhile.
//
//   tick_lateness [--window=NAME] [--seconds=S] [--warmup=S]
//
// NAME is one of the windows listed in MeasuringWindows below ("none", the
// default, is the yardstick: the scope alone). Headless unless
// QT_QPA_PLATFORM says otherwise (run it under xvfb-run with
// QT_QPA_PLATFORM=xcb to include the drawing on an X server).
#include "measure/error_rate_window.h"
#include "measure/eye_window.h"
#include "measure/sweep_form.h"
#include "window/Kelmun1.h"

#include <QLineEdit>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A window that works beside the scope: `start` opens it from the scope and
// sets it to work for as long as the measurement lasts; `describe` says how
// hard it worked, once the measurement is over.
struct MeasuringWindow {
    const char* Name;
    std::function<void(TForm1& scope)> Start;
    std::function<std::string(TForm1& scope)> Describe;
};

// Measure > Error rates, running one point at 20 dB that never ends: the
// Viterbi detector makes no error in the bits it can count in a minute.
void StartErrorRates(TForm1& scope) {
    scope.Errorrates1->Click();
    auto* window = scope.findChild<ErrorRateWindow*>();
    window->Form->From->setText("20");
    window->Form->To->setText("20");
    window->Form->Bits->setText("1e15");
    window->Start();
}

std::string DescribeErrorRates(TForm1& scope) {
    const auto* window = scope.findChild<ErrorRateWindow*>();
    const std::optional<PointResult> point = window->Run().PointUnderWay();
    if (!point || point->Seconds <= 0) return "the run was not under way";
    char text[128];
    std::snprintf(text, sizeof text, "the engine ran at %.1f Mb/s on %d %s", point->Bits / point->Seconds / 1e6,
                  window->Run().Result().Threads, window->Run().Result().Threads == 1 ? "thread" : "threads");
    return text;
}

// Measure > Eye diagram, building its eye at 20 dB under the DC offset; with
// the bathtub, its engine measuring too, every phase for as long as the run
// lasts.
void StartEye(TForm1& scope) {
    scope.N20dB1->Click();
    scope.DCoffset1->Click();
    scope.Eyediagram1->Click();
}

void StartEyeAndBathtub(TForm1& scope) {
    StartEye(scope);
    scope.Eye()->Limits = {.TargetErrors = 1'000'000'000, .MaxBits = 1'000'000'000'000, .MaxSeconds = 0};
    scope.Eye()->MeasureBathtub();
}

std::string DescribeEye(TForm1& scope) {
    const EyeWindow* eye = scope.Eye();
    char text[160];
    std::snprintf(text, sizeof text, "the eye held %.2f M bits%s", eye->EyeBits() / 1e6,
                  eye->Measuring() ? ", the bathtub's engine measuring beside it" : "");
    return text;
}

const MeasuringWindow MeasuringWindows[] = {
    {"none", [](TForm1&) {}, [](TForm1&) { return std::string("the scope alone"); }},
    {"error-rates", StartErrorRates, DescribeErrorRates},
    {"eye", StartEye, DescribeEye},
    {"eye-bathtub", StartEyeAndBathtub, DescribeEye},
};

double Percentile(std::vector<double> sorted, double p) {
    const double place = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(place));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (place - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

// The CPU time this thread has used, in seconds.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Option(const std::string& argument, const std::string& name, std::string& value) {
    if (argument.rfind(name + "=", 0) != 0) return false;
    value = argument.substr(name.size() + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string windowName = "none", seconds = "20", warmup = "2", value;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (Option(argument, "--window", value)) {
            windowName = value;
        } else if (Option(argument, "--seconds", value)) {
            seconds = value;
        } else if (Option(argument, "--warmup", value)) {
            warmup = value;
        } else {
            std::fprintf(stderr, "usage: tick_lateness [--window=NAME] [--seconds=S] [--warmup=S]\n");
            return 2;
        }
    }
    const MeasuringWindow* window = nullptr;
    for (const MeasuringWindow& w : MeasuringWindows) {
        if (windowName == w.Name) window = &w;
    }
    if (window == nullptr) {
        std::fprintf(stderr, "tick_lateness: no window '%s'; choose from", windowName.c_str());
        for (const MeasuringWindow& w : MeasuringWindows) std::fprintf(stderr, " %s", w.Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    const double measureSeconds = std::atof(seconds.c_str()), warmupSeconds = std::atof(warmup.c_str());
    if (!(measureSeconds > 0) || !(warmupSeconds >= 0)) {
        std::fprintf(stderr, "tick_lateness: --seconds must be more than 0 and --warmup 0 or more\n");
        return 2;
    }

    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize();
    Application->CreateForm(Form1);
    TForm1& scope = *Form1;

    std::vector<Clock::time_point> ticks;
    bool recording = false;
    const TNotifyEvent tick = scope.Timer1->OnTimer;
    scope.Timer1->OnTimer = [&](TObject* sender) {
        if (recording) ticks.push_back(Clock::now());
        tick(sender);
    };
    std::string described;
    double cpuAtStart = 0, cpuUsed = 0;
    QTimer::singleShot(0, [&] {
        window->Start(scope);
        scope.Timer1->SetEnabled(true);  // as a click on the display does
    });
    QTimer::singleShot(static_cast<int>(warmupSeconds * 1000), [&] {
        recording = true;
        cpuAtStart = ThreadCpuSeconds();
    });
    QTimer::singleShot(static_cast<int>((warmupSeconds + measureSeconds) * 1000), [&] {
        recording = false;
        cpuUsed = ThreadCpuSeconds() - cpuAtStart;
        described = window->Describe(scope);
        scope.Close();
    });
    Application->Run();

    std::vector<double> intervals;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        intervals.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    }
    if (intervals.empty()) {
        std::fprintf(stderr, "tick_lateness: no ticks recorded\n");
        return 1;
    }
    std::sort(intervals.begin(), intervals.end());
    const double period = 50;
    std::printf("window %s: %s\n", window->Name, described.c_str());
    std::printf("%zu intervals between ticks over %.0f s, in ms: median %.2f, p90 %.2f, p99 %.2f, max %.2f\n",
                intervals.size(), measureSeconds, Percentile(intervals, 0.5), Percentile(intervals, 0.9),
                Percentile(intervals, 0.99), intervals.back());
    std::printf("later than %.0f ms by: median %.2f, p99 %.2f, max %.2f ms\n", period,
                std::max(0.0, Percentile(intervals, 0.5) - period), std::max(0.0, Percentile(intervals, 0.99) - period),
                std::max(0.0, intervals.back() - period));
    std::printf("the window's thread used %.1f %% of a core\n", 100 * cpuUsed / measureSeconds);
    return 0;
}
