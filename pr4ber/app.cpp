#include "pr4ber/app.h"

#include "pr4ber/command_line.h"
#include "pr4ber/csv_file.h"
#include "pr4ber/interrupt.h"
#include "pr4ber/json_file.h"
#include "pr4ber/output_file.h"
#include "pr4ber/progress.h"
#include "pr4ber/table.h"

#include <unistd.h>

#include <exception>
#include <iostream>
#include <optional>

namespace {

// Writes every requested file, going on past a failure; false if any failed.
bool WriteFiles(const SweepResult& result, Plotter* plotter) {
    const OutputSettings& o = result.Settings.Output;
    bool ok = true;
    const auto attempt = [&](const std::string& path, const auto& write) {
        if (path.empty()) return;
        try {
            write();
        } catch (const std::exception& e) {
            std::cerr << "pr4ber: " << e.what() << '\n';
            ok = false;
        }
    };
    attempt(o.Csv, [&] { WriteFileAtomically(o.Csv, ResultCsv(result)); });
    attempt(o.Json, [&] { WriteFileAtomically(o.Json, ResultJson(result)); });
    attempt(o.Plot, [&] { plotter->Draw(result, o.Plot); });
    return ok;
}

}  // namespace

int RunMeasurement(const RunSettings& settings, Plotter* plotter, const ProcessRole& role, std::ostream& out,
                   int progressFd) {
    Engine engine(settings.Engine);
    SweepResult result;
    result.Settings = settings;
    result.Threads = engine.Threads();

    const bool report = role.Reports && !settings.Output.Quiet;
    const ResultTable table(settings, result.Threads);
    if (report) out << table.Header() << std::flush;

    LiveProgress live;
    std::optional<ProgressDisplay> progress;
    if (report && progressFd >= 0) {
        progress.emplace(settings.Engine, static_cast<int>(settings.SnrDb.size()), live, progressFd);
        progress->StartPoint(0, settings.SnrDb.front());
    }
    const RunControl control{&StopRequested(), &live, role.Team};
    std::size_t finished = 0;
    result.Points = RunSweep(engine, settings.SnrDb, settings.StopAtZero, control, [&](const PointResult& point) {
        if (progress) progress->EndPoint();
        if (report) out << table.Row(point) << std::flush;
        if (++finished < settings.SnrDb.size() && progress) {
            progress->StartPoint(static_cast<int>(finished), settings.SnrDb[finished]);
        }
    });
    progress.reset();
    result.Interrupted = !result.Points.empty() && !result.Points.back().Complete();

    const bool written = !role.Reports || WriteFiles(result, plotter);
    if (StopRequested()) return 128 + StopSignal();
    return written ? ExitOk : ExitFailure;
}

int Pr4berMain(int argc, const char* const* argv, const PlotterFactory& makePlotter) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!parsed.Settings) return parsed.ExitCode;
    const RunSettings& settings = *parsed.Settings;
    try {
        std::unique_ptr<Plotter> plotter;
        if (!settings.Output.Plot.empty()) plotter = makePlotter();
        InstallStopHandlers();
        const int progressFd = ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
        return RunMeasurement(settings, plotter.get(), ProcessRole{}, std::cout, progressFd);
    } catch (const std::exception& e) {
        std::cerr << "pr4ber: " << e.what() << '\n';
        return ExitFailure;
    }
}
