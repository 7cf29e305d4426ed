// What the end-to-end tests cannot pin down: the file being written when a
// signal ends the program at once.
#include "pr4ber/interrupt.h"
#include "results/temporary_file.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A signal that ends the program at once (a second Ctrl-C during the run, or
// the first before it) removes the file being written under its temporary
// name; nothing else would ever clear it away.
struct EndAtOnce {
    const char* name;
    bool duringTheRun;
    std::vector<int> signals;
};

class TemporaryFileAtTheEnd : public ScratchFolderTest, public testing::WithParamInterface<EndAtOnce> {};

TEST_P(TemporaryFileAtTheEnd, IsRemoved) {
    const EndAtOnce& end = GetParam();
    EXPECT_EXIT(
        {
            InstallStopHandlers();
            if (end.duringTheRun) LetSignalsStopTheRun();
            const TemporaryFile temporary(Path("curves.png"));
            if (temporary.Descriptor() < 0 || !std::filesystem::exists(temporary.Path())) std::exit(5);
            for (const int signal : end.signals) ::raise(signal);
            std::exit(std::filesystem::exists(temporary.Path()) ? 3 : 4);  // the program did not end
        },
        testing::ExitedWithCode(128 + end.signals.back()), "");
    EXPECT_TRUE(Files().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, TemporaryFileAtTheEnd, testing::Values(
    EndAtOnce{"SecondCtrlCDuringTheRun", true, {SIGINT, SIGINT}},
    EndAtOnce{"SigtermAfterCtrlC", true, {SIGINT, SIGTERM}},
    EndAtOnce{"HangUpBeforeTheRun", false, {SIGHUP}}),
    [](const testing::TestParamInfo<EndAtOnce>& info) { return std::string(info.param.name); });

}  // namespace
