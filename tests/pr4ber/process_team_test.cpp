// The team of processes that shares a run, tested inside each of its
// processes: the sum that adds up a batch's counts over all of them, and a
// point run by the team against the same point run alone. CTest starts this
// program twice: under mpirun with three processes (--processes=3), and
// alone, when it must stay alone and leave MPI untouched.
#include "ber/run/point.h"
#include "pr4ber/process_team.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const ProcessTeam* team = nullptr;
int expectedProcesses = 1;

TEST(ProcessTeam, JoinsTheProcessesOfItsLauncherOnly) {
    const Cooperation& members = team->Members();
    const bool launched = LauncherRank().has_value();
    EXPECT_EQ(members.Size, expectedProcesses);
    EXPECT_EQ(members.Rank, LauncherRank().value_or(0));
    EXPECT_EQ(team->Joined(), launched);
    EXPECT_EQ(static_cast<bool>(members.Sum), launched);
    int initialized = 0;
    MPI_Initialized(&initialized);
    EXPECT_EQ(initialized != 0, launched) << "MPI must start under a launcher only";
}

// Each process fills the array from its rank; every process must get the
// same element-wise totals, to the last unit.
TEST(ProcessTeam, SumAddsEveryProcesssCountsExactlyAndInPlace) {
    const Cooperation& members = team->Members();
    if (!members.Sum) GTEST_SKIP() << "alone: there is nothing to add up";
    const auto rank = static_cast<std::uint64_t>(members.Rank);
    const auto size = static_cast<std::uint64_t>(members.Size);
    const std::uint64_t big = (1ull << 60) + 1;  // the sum of three is no double

    // Nine numbers, as in the engine's batch, then a longer array, as in the
    // processes' agreement on their command lines.
    for (std::size_t length : {9u, 1001u}) {
        std::vector<std::uint64_t> values(length);
        for (std::size_t i = 0; i < length; ++i) values[i] = (rank + 1) * (i + 1);
        values[0] = big;
        values[1] = (1ull << 33) * (rank + 1);     // beyond 32 bits
        values[2] = rank + 1 == size ? 1 : 0;     // a flag the last process alone raises
        values[3] = 0;
        const std::uint64_t* const storage = values.data();
        members.Sum(values);

        SCOPED_TRACE("length " + std::to_string(length));
        EXPECT_EQ(values.data(), storage);
        EXPECT_EQ(values[0], size * big);
        EXPECT_EQ(values[1], (1ull << 33) * size * (size + 1) / 2);
        EXPECT_EQ(values[2], 1u);
        EXPECT_EQ(values[3], 0u);
        // No ASSERT inside the loop: every process must reach the next sum.
        std::size_t wrong = 0;
        for (std::size_t i = 4; i < length; ++i) {
            if (values[i] != (i + 1) * size * (size + 1) / 2 && wrong++ == 0) {
                ADD_FAILURE() << "element " << i << " is " << values[i];
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Short batches, so that some processes have no block in the first ones and
// the shares are uneven later.
EngineSettings ShortBatches() {
    EngineSettings s;
    s.Threads = 1;
    s.TargetErrors = 150;
    s.MaxBatchBlocks = 4;
    return s;
}

TEST(ProcessTeam, RunsAPointWithTheCountsOfOneProcessAlone) {
    const EngineSettings s = ShortBatches();
    Engine alone(s);
    const PointResult expected = RunPoint(alone, 15.0);
    ASSERT_GT(expected.Bits, 4u * 65536) << "the point must run several batches";

    Engine shared(s);
    LiveProgress progress;
    const PointResult result = RunPoint(shared, 15.0, {.Progress = &progress, .Team = &team->Members()});
    EXPECT_EQ(result.Reason, expected.Reason);
    EXPECT_EQ(result.Bits, expected.Bits);
    EXPECT_EQ(progress.Bits.load(), expected.Bits);
    for (int d = 0; d < DetectorKinds; ++d) {
        EXPECT_EQ(result.Tallies[d].Errors, expected.Tallies[d].Errors) << "detector " << d;
        EXPECT_EQ(result.Tallies[d].Events, expected.Tallies[d].Events) << "detector " << d;
    }
}

// Ctrl-C reaches one process only: every process stops at the same batch.
TEST(ProcessTeam, StopsEveryProcessWhenOneIsCancelled) {
    const Cooperation& members = team->Members();
    std::atomic<bool> cancel{members.Rank + 1 == members.Size};
    Engine engine(ShortBatches());
    const PointResult result = RunPoint(engine, 15.0, {.Cancel = &cancel, .Team = &members});
    EXPECT_EQ(result.Reason, StopReason::Interrupted);
    EXPECT_EQ(result.Bits, 0u);
}

// The other processes print only their failures, each marked with its rank,
// so that the report is read once.
class FailurePrinter : public testing::EmptyTestEventListener {
public:
    explicit FailurePrinter(int rank) : rank_(rank) {}
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::cerr << "process " << rank_ << ": " << (result.file_name() ? result.file_name() : "") << ':'
                  << result.line_number() << ": " << result.summary() << '\n';
    }

private:
    int rank_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--processes=")) expectedProcesses = std::stoi(std::string(arg.substr(12)));
    }
    const ProcessTeam processes;
    team = &processes;
    if (processes.Members().Rank > 0) {
        testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
        delete listeners.Release(listeners.default_result_printer());
        listeners.Append(new FailurePrinter(processes.Members().Rank));
    }
    return RUN_ALL_TESTS();
}
