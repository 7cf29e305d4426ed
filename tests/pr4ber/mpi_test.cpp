// pr4ber under mpirun, end to end: the real program started by the real
// launcher, as on a cluster, against the same program started alone.
#include "tests/support/child_process.h"
#include "tests/support/pr4ber_output.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using nlohmann::json;
using namespace pr4ber_output;

namespace {

class Pr4berMpi : public ScratchFolderTest {
protected:
    static child_process::Outcome Alone(const std::vector<std::string>& args) {
        return child_process::Run(PR4BER_PROGRAM, args);
    }

    // mpirun with `processes` copies of pr4ber; -q keeps mpirun's own notices
    // about exit codes out of the way, so that pr4ber's lines can be counted.
    // `before` goes to mpirun itself.
    static child_process::Outcome UnderMpirun(int processes, const std::vector<std::string>& args,
                                              const child_process::Options& options = {},
                                              const std::vector<std::string>& before = {}) {
        std::vector<std::string> words = before;
        const std::vector<std::string> launch = Launch(processes);
        words.insert(words.end(), launch.begin(), launch.end());
        words.insert(words.end(), args.begin(), args.end());
        return child_process::Run(MPIRUN_PROGRAM, words, options);
    }

    // mpirun's words up to pr4ber's arguments. The tests run as root here and
    // in the CI, which mpirun refuses unless told.
    static std::vector<std::string> Launch(int processes, bool quiet = true) {
        std::vector<std::string> words{"--allow-run-as-root", "--oversubscribe"};
        if (quiet) words.push_back("-q");
        words.insert(words.end(), {"-np", std::to_string(processes), PR4BER_PROGRAM});
        return words;
    }
};

// The CSV without its last column, the seconds.
std::vector<std::string> CountsOfCsv(const std::string& path) {
    std::vector<std::string> rows;
    for (const std::string& line : Lines(ReadFile(path))) rows.push_back(line.substr(0, line.rfind(',')));
    return rows;
}

// ---------------------------------------------------------------------------
// The counts of a run shared by N processes are those of one process alone.

class Pr4berProcesses : public Pr4berMpi, public testing::WithParamInterface<int> {};

TEST_P(Pr4berProcesses, CountAsOneProcessAlone) {
    // Three points: one that stops on errors within its first batch, two at
    // the bit limit; batches of at most four blocks, so that some processes
    // have no block in the first batches and the shares are uneven later.
    const std::vector<std::string> run{"--snr", "14,16,18", "--errors", "50", "--max-bits", "2e6",
                                       "--batch-blocks", "4", "--threads", "1", "--seed", "7", "--dc-offset", "5"};
    std::vector<std::string> alone = run;
    alone.insert(alone.end(), {"--csv", Path("alone.csv"), "--json", Path("alone.json")});
    const child_process::Outcome one = Alone(alone);
    ASSERT_EQ(one.ExitCode, 0) << one.Err;

    const int processes = GetParam();
    std::vector<std::string> shared = run;
    shared.insert(shared.end(), {"--csv", Path("shared.csv"), "--json", Path("shared.json")});
    const child_process::Outcome many = UnderMpirun(processes, shared);
    ASSERT_EQ(many.ExitCode, 0) << many.Err;
    EXPECT_EQ(many.Err, "");

    const std::vector<std::string> expected = CountsOfCsv(Path("alone.csv"));
    ASSERT_EQ(expected.size(), 1u + 3 * 3);
    EXPECT_EQ(CountsOfCsv(Path("shared.csv")), expected);
    EXPECT_EQ(Files(), (std::vector<std::string>{"alone.csv", "alone.json", "shared.csv", "shared.json"}));
    // The error events, margins and predictions as well: sums over the
    // processes, and the smallest margins chosen from all of theirs.
    const json a = json::parse(ReadFile(Path("alone.json"))), b = json::parse(ReadFile(Path("shared.json")));
    ASSERT_EQ(a["results"].size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(a["results"][p]["detectors"], b["results"][p]["detectors"]) << p;

    // One table, printed once, its rows the same points.
    const std::vector<std::string> lines = Lines(many.Out);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("# pr4ber"); }),
              1)
        << many.Out;
    EXPECT_EQ(TableRows(many.Out).size(), 3u) << many.Out;
    const std::string threads = processes == 1 ? "; 1 thread\n" : "; " + std::to_string(processes) +
                                                                      " processes, " + std::to_string(processes) +
                                                                      " threads in all\n";
    EXPECT_NE(many.Out.find(threads), std::string::npos) << many.Out;
    EXPECT_EQ(json::parse(ReadFile(Path("shared.json")))["processes"], processes);
}

INSTANTIATE_TEST_SUITE_P(Mpirun, Pr4berProcesses, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + (info.param == 1 ? "Process" : "Processes");
                         });

// Importance sampling's weighted counts, each block's handed round in a
// place of its own and summed in block order, come out the same to the last
// digit as one process's; batches of at most four blocks share unevenly.
TEST_F(Pr4berMpi, ImportanceSamplingEstimatesAsOneProcessAlone) {
    const std::vector<std::string> run{"--snr", "18,22", "--method", "importance", "--detectors",
                                       "threshold,viterbi", "--max-bits", "1e6", "--batch-blocks", "4",
                                       "--threads", "1", "--dc-offset", "5", "--seed", "7"};
    std::vector<std::string> alone = run;
    alone.insert(alone.end(), {"--csv", Path("alone.csv")});
    const child_process::Outcome one = Alone(alone);
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    std::vector<std::string> shared = run;
    shared.insert(shared.end(), {"--csv", Path("shared.csv")});
    const child_process::Outcome many = UnderMpirun(3, shared);
    ASSERT_EQ(many.ExitCode, 0) << many.Err;

    const std::vector<std::string> expected = CountsOfCsv(Path("alone.csv"));
    ASSERT_EQ(expected.size(), 1u + 2 * 2);
    EXPECT_NE(expected[1].find(",importance"), std::string::npos) << expected[1];
    EXPECT_EQ(CountsOfCsv(Path("shared.csv")), expected);
}

// mpirun binds a process to one core unless told otherwise: by default a
// process then runs one thread, and more threads given by hand draw a
// warning, since they would share that core.
TEST_F(Pr4berMpi, RunsAsManyThreadsAsItsBindingHasCores) {
    const std::vector<std::string> bound{"--allow-run-as-root", "-q", "--bind-to", "core", "-np", "1", PR4BER_PROGRAM,
                                         "--snr", "14", "--max-bits", "1e5"};
    const child_process::Outcome automatic = child_process::Run(MPIRUN_PROGRAM, bound);
    ASSERT_EQ(automatic.ExitCode, 0) << automatic.Err;
    EXPECT_EQ(automatic.Err, "");
    EXPECT_NE(automatic.Out.find(" bits, no time limit; 1 thread\n"), std::string::npos) << automatic.Out;

    std::vector<std::string> crowded = bound;
    crowded.insert(crowded.end(), {"--threads", "3"});
    const child_process::Outcome warned = child_process::Run(MPIRUN_PROGRAM, crowded);
    ASSERT_EQ(warned.ExitCode, 0) << warned.Err;
    EXPECT_EQ(warned.Err, "pr4ber: warning: 3 threads in a process that may run on 1 core (see mpirun's "
                          "--bind-to none, or srun's --cpus-per-task)\n");
    EXPECT_NE(warned.Out.find(" bits, no time limit; 3 threads\n"), std::string::npos) << warned.Out;
}

// ---------------------------------------------------------------------------
// Bad arguments: one line, printed once, and every process stops.

TEST_F(Pr4berMpi, BadArgumentStopsEveryProcessWithOneLine) {
    const child_process::Outcome run = UnderMpirun(2, {"--snr", "70", "--csv", Path("out.csv")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "pr4ber: --snr 70 lies outside -10 to 60 dB\n");
    EXPECT_TRUE(Files().empty());

    // Without -q, mpirun adds its notice of the exit code, but pr4ber's line
    // still comes once.
    std::vector<std::string> words = Launch(2, false);
    words.insert(words.end(), {"--snr", "70"});
    const child_process::Outcome loud = child_process::Run(MPIRUN_PROGRAM, words);
    EXPECT_NE(loud.ExitCode, 0);
    const std::vector<std::string> lines = Lines(loud.Err);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("pr4ber:"); }),
              1)
        << loud.Err;
}

// Each process reads its own command line (mpirun can give each its own, as
// it can give each machine its own files): the first that cannot run says
// why, and processes that read different settings do not start; different
// thread counts, as on machines with different numbers of cores, run.
struct SplitCommandLine {
    const char* name;
    std::vector<std::string> second;  // the second process's arguments beside those of both
    int exitCode;
    const char* err;                  // all of stderr
    const char* header;               // in the table's header, when the run goes ahead
};

void PrintTo(const SplitCommandLine& split, std::ostream* os) { *os << split.name; }

class Pr4berSplitCommandLine : public Pr4berMpi, public testing::WithParamInterface<SplitCommandLine> {};

TEST_P(Pr4berSplitCommandLine, RunTogetherOnlyWithTheSameSettings) {
    const std::vector<std::string> both{"--snr", "14", "--max-bits", "1e5"};
    std::vector<std::string> words = Launch(1);
    words.insert(words.end(), both.begin(), both.end());
    words.insert(words.end(), {"--threads", "1", ":", "-np", "1", PR4BER_PROGRAM});
    words.insert(words.end(), both.begin(), both.end());
    words.insert(words.end(), GetParam().second.begin(), GetParam().second.end());
    const child_process::Outcome run = child_process::Run(MPIRUN_PROGRAM, words);
    EXPECT_EQ(run.ExitCode, GetParam().exitCode);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Err, GetParam().err);
    if (GetParam().exitCode == 0) {
        EXPECT_NE(run.Out.find(GetParam().header), std::string::npos) << run.Out;
        EXPECT_EQ(TableRows(run.Out).size(), 1u) << run.Out;
    } else {
        EXPECT_EQ(run.Out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Mpirun, Pr4berSplitCommandLine, testing::Values(
    SplitCommandLine{"BadArgumentInTheSecondProcess", {"--threads", "1", "--errors", "0"}, 2,
                     "pr4ber: --errors 0 lies outside 1 to 1e+12\n", ""},
    SplitCommandLine{"DifferentSettings", {"--threads", "1", "--seed", "8"}, 2,
                     "pr4ber: the processes read different settings; every machine must see the same "
                     "command line and --config file\n", ""},
    SplitCommandLine{"DifferentThreads", {"--threads", "2"}, 0, "", "; 2 processes, 3 threads in all\n"}),
    [](const testing::TestParamInfo<SplitCommandLine>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Ctrl-C: mpirun passes it on to the processes as SIGTERM, a second later;
// the point in work is kept, marked incomplete, and the files are written.
// mpirun itself then exits with 1, whatever the processes return.

TEST_F(Pr4berMpi, CtrlCEndsThePointMarksItIncompleteAndWritesTheFiles) {
    child_process::Options options;
    options.InterruptWhen = [](const std::string& out, const std::string& err) {
        // The first point's row is out and the second point shows progress.
        return TableRows(out).size() == 1 && err.find("[2/2] 30 dB: ") != std::string::npos;
    };
    // mpirun waits a second before its SIGTERM and kills the processes a
    // second after it; on a machine busy with other tests rank 0 may not
    // have written its files by then, so the test makes both waits three
    // seconds, as the README advises for busy machines.
    const child_process::Outcome run =
        UnderMpirun(2, {"--snr", "14,30", "--max-bits", "1e12", "--threads", "1", "--progress", "--csv",
                        Path("cut.csv"), "--json", Path("cut.json")},
                    options, {"--mca", "odls_base_sigkill_timeout", "3"});
    ASSERT_TRUE(run.Interrupted) << run.Err;
    ASSERT_FALSE(run.TimedOut);
    EXPECT_NE(run.ExitCode, 0);

    const std::vector<std::vector<std::string>> table = TableRows(run.Out);
    ASSERT_EQ(table.size(), 2u) << run.Out;
    EXPECT_EQ(table[0].back(), "errors");
    EXPECT_NE(table[1].back().find("INCOMPLETE"), std::string::npos);
    EXPECT_EQ(Files(), (std::vector<std::string>{"cut.csv", "cut.json"}));

    ExpectSecondPointInterrupted(Path("cut.csv"), Path("cut.json"));
}

}  // namespace
