#include "pr4ber/app.h"

#include "ber/run/point.h"
#include "pr4ber/command_line.h"
#include "pr4ber/interrupt.h"
#include "pr4ber/process_team.h"
#include "pr4ber/progress.h"
#include "results/csv_file.h"
#include "results/errors.h"
#include "results/format.h"
#include "results/json_file.h"
#include "results/output_file.h"
#include "results/table.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// Writes every requested file, going on past a failure; false if any failed.
bool WriteFiles(const SweepResult& result, Plotter* plotter) {
    const OutputSettings& o = result.Settings.Output;
    bool ok = true;
    const auto attempt = [&](const std::string& path, const auto& write) {
        if (path.empty()) return;
        try {
            write();
        } catch (const std::bad_alloc&) {
            std::cerr << "pr4ber: cannot write " << Excerpt(path) << " (out of memory while making it)\n";
            ok = false;
        } catch (const std::exception& e) {
            std::cerr << "pr4ber: " << e.what() << '\n';
            ok = false;
        }
    };
    attempt(o.Csv, [&] { WriteFileAtomically(o.Csv, ResultCsv(result)); });
    attempt(o.Json, [&] { WriteFileAtomically(o.Json, ResultJson(result)); });
    attempt(o.Plot, [&] { plotter->Draw(result, o.Plot); });
    attempt(o.EventsPlot, [&] { plotter->DrawEvents(result, o.EventsPlot); });
    return ok;
}

// What the processes of a team decided together about their command lines.
struct Agreement {
    bool Run = false;
    int ExitCode = ExitOk;
    int Speaker = 0;        // the one process that prints what its reading printed
    bool Mismatch = false;  // all could run, but read different settings
};

// Every process reads the command line for itself, and the files it names
// may look different on another machine (--config; the output folders, which
// only the reporting process checks). So the processes agree before any
// work: the first that cannot run alone says why, and all stop with its exit
// code; and all must have read the same settings, or their batches would not
// match (their threads aside).
Agreement Agree(const Cooperation& team, const ParsedCommandLine& parsed) {
    const auto size = static_cast<std::size_t>(team.Size);
    const auto rank = static_cast<std::size_t>(team.Rank);
    // Each process fills in its own places: its exit code plus one when it
    // cannot run (0 when it can), and a digest of its settings.
    std::vector<std::uint64_t> board(2 * size, 0);
    if (parsed.Settings) {
        // The threads are left out: the counts do not depend on them, and
        // machines with different numbers of cores may share a run.
        RunSettings counted = *parsed.Settings;
        counted.Engine.Threads = 0;
        board[size + rank] = std::hash<std::string>{}(SettingsJsonText(counted));
    } else {
        board[rank] = static_cast<std::uint64_t>(parsed.ExitCode) + 1;
    }
    if (team.Sum) team.Sum(board);

    Agreement agreement;
    for (std::size_t r = 0; r < size; ++r) {
        if (board[r] != 0) {
            agreement.Speaker = static_cast<int>(r);
            agreement.ExitCode = static_cast<int>(board[r] - 1);
            return agreement;
        }
    }
    for (std::size_t r = 1; r < size; ++r) {
        if (board[size + r] != board[size]) {
            agreement.Mismatch = true;
            agreement.ExitCode = ExitUsage;
            return agreement;
        }
    }
    agreement.Run = true;
    return agreement;
}

}  // namespace

int RunMeasurement(const RunSettings& settings, Plotter* plotter, const ProcessRole& role, std::ostream& out,
                   int progressFd) {
    // What the run is doing, for the one message should memory run out.
    std::string doing = "starting " + std::to_string(settings.Engine.Threads) + " threads";
    const auto outOfMemory = [&] {
        return std::runtime_error("out of memory while " + doing +
                                  " (fewer --threads, or a higher limit of the memory (ulimit -v), may help)");
    };
    // Every core means every core this process may run on.
    EngineSettings engineSettings = settings.Engine;
    if (engineSettings.Threads == 0) engineSettings.Threads = UsableCores();
    // Threads beyond a few a core only wait for one, each with its buffers
    // (a thousand took a gigabyte and more time than the run); the counts do
    // not depend on them.
    const int served = MaxThreadsPerCore * UsableCores();
    if (engineSettings.Threads > served) {
        if (role.Reports) {
            std::cerr << "pr4ber: " << engineSettings.Threads << " threads asked for, on " << UsableCores()
                      << (UsableCores() == 1 ? " core" : " cores") << ": running " << served
                      << ", as more would only wait for a core (the counts are the same)\n";
        }
        engineSettings.Threads = served;
    }
    doing = "starting " + std::to_string(engineSettings.Threads) + " threads";
    std::optional<Engine> engine;
    try {
        engine.emplace(engineSettings);
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    } catch (const std::system_error& e) {
        throw std::runtime_error("cannot start " + std::to_string(engineSettings.Threads) + " threads (" +
                                 Reason(e.code().value()) + "; fewer --threads, or more memory, may help)");
    }
    SweepResult result;
    result.Settings = settings;
    std::vector<std::uint64_t> threads{static_cast<std::uint64_t>(engine->Threads())};
    if (role.Team && role.Team->Sum) role.Team->Sum(threads);
    result.Threads = static_cast<int>(threads[0]);
    result.Processes = role.Team ? role.Team->Size : 1;

    const bool report = role.Reports && !settings.Output.Quiet;
    const OutputSettings& o = settings.Output;
    const bool filesAsked = o.AnyFile();
    bool printing = report;
    bool tableLost = false;  // standard output failed other than by its reader going
    const auto print = [&](const std::string& text) {
        if (!printing) return;
        errno = 0;
        out << text << std::flush;
        if (out) return;
        const int error = errno;
        printing = false;
        // The table's reader has gone (a pipe's reader ended, a terminal hung
        // up): the files asked for are what the run is for, so it goes on
        // for them; without any, nothing is left to give. Any other failure
        // (a full disk, an input/output error) is the run's failure, said so.
        tableLost = error != EPIPE;
        const std::string why = tableLost ? "cannot write the table to standard output (" +
                                                Reason(error != 0 ? error : EIO) + ")"
                                          : "the table's reader has gone";
        if (filesAsked) {
            std::cerr << "pr4ber: " << why << "; measuring on for the files, without the table\n";
        } else {
            if (tableLost) std::cerr << "pr4ber: " << why << "\n";
            RequestStop(SIGPIPE);
        }
    };
    const ResultTable table(settings, result.Threads, result.Processes);
    print(table.Header());

    LiveProgress live;
    std::optional<ProgressDisplay> progress;
    if (report && progressFd >= 0) {
        progress.emplace(settings.Engine, static_cast<int>(settings.SnrDb.size()), live, progressFd);
        progress->StartPoint(0, settings.SnrDb.front());
    }
    const RunControl control{&StopRequested(), &live, role.Team};
    std::size_t finished = 0;
    // The spans of the last point with Viterbi events: the sectors' prediction
    // at the importance-sampled points, which keep none.
    std::optional<EventSpectrum> spans;
    doing = "measuring at " + Shortest(settings.SnrDb.front()) + " dB";
    try {
        result.Points = RunSweep(*engine, settings.SnrDb, settings.StopAtZero, control, [&](const PointResult& point) {
            if (progress) progress->EndPoint();
            if (settings.Sector.On() && point.Complete()) {
                if (const EventSpectrum* own = ViterbiEvents(point)) spans = *own;
                result.Sectors.push_back(
                    MeasureSectors(*engine, point, settings.Sector, spans ? &*spans : nullptr, control));
                print(table.Row(point, &result.Sectors.back()));
            } else {
                print(table.Row(point));
            }
            if (++finished < settings.SnrDb.size()) {
                doing = "measuring at " + Shortest(settings.SnrDb[finished]) + " dB";
                if (progress) progress->StartPoint(static_cast<int>(finished), settings.SnrDb[finished]);
            }
        });
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    }
    progress.reset();
    result.Interrupted = !result.Points.empty() && !result.Points.back().Complete();

    const bool written = !role.Reports || WriteFiles(result, plotter);
    if (StopRequested() && StopSignal() != SIGPIPE) return 128 + StopSignal();
    if (tableLost) return ExitFailure;
    if (StopRequested()) return 128 + StopSignal();
    // Another process of the team was stopped by a signal.
    if (result.Interrupted) return ExitInterrupted;
    return written ? ExitOk : ExitFailure;
}

int Pr4berMain(int argc, const char* const* argv, const PlotterFactory& makePlotter) {
    if (LauncherRank() && !BuiltWithMpi()) {
        if (LauncherRank() == 0) {
            std::cerr << "pr4ber: this pr4ber was built without MPI and cannot share a run; start it "
                         "without mpirun or srun\n";
        }
        return ExitUsage;
    }
    ProcessTeam team;
    const Cooperation& members = team.Members();
    const bool reports = members.Rank == 0;
    InstallStopHandlers();

    std::ostringstream out, err;
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, out, err, reports);
    const Agreement agreement = Agree(members, parsed);
    if (members.Rank == agreement.Speaker) {
        errno = 0;
        std::cout << out.str() << std::flush;
        std::cerr << err.str() << std::flush;
        // --help or --version that nobody got is no success.
        if (!std::cout && !out.str().empty()) {
            std::cerr << "pr4ber: cannot write to standard output (" << Reason(errno != 0 ? errno : EIO) << ")\n";
            return ExitFailure;
        }
    }
    if (agreement.Mismatch && reports) {
        std::cerr << "pr4ber: the processes read different settings; every machine must see the same "
                     "command line and --config file\n";
    }
    if (!agreement.Run) return agreement.ExitCode;

    const RunSettings& settings = *parsed.Settings;
    try {
        std::unique_ptr<Plotter> plotter;
        if (reports && !(settings.Output.Plot.empty() && settings.Output.EventsPlot.empty())) plotter = makePlotter();
        if (team.Joined() && reports && settings.Engine.Threads > UsableCores()) {
            std::cerr << "pr4ber: warning: " << settings.Engine.Threads << " threads in a process that may run on "
                      << UsableCores() << (UsableCores() == 1 ? " core" : " cores")
                      << " (see mpirun's --bind-to none, or srun's --cpus-per-task)\n";
        }
        LetSignalsStopTheRun();
        const int progressFd = settings.Output.Progress || ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
        const ProcessRole role{reports, team.Joined() ? &members : nullptr};
        return RunMeasurement(settings, plotter.get(), role, std::cout, progressFd);
    } catch (const std::exception& e) {
        const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        std::cerr << "pr4ber: " << (memory ? "out of memory while preparing the run" : e.what()) << '\n';
        // The others may be waiting for this process in a sum.
        team.Abort(ExitFailure);
        return ExitFailure;
    }
}
