// The command line: every option checked before any work starts, each
// complaint one line that names the option.
#pragma once

#include "results/errors.h"
#include "results/rules.h"
#include "results/settings.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// Exit codes, also listed in --help.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // something went wrong during the run
inline constexpr int ExitUsage = 2;    // bad arguments or files; nothing was run
inline constexpr int ExitInterrupted = 130;

struct ParsedCommandLine {
    std::optional<RunSettings> Settings;  // empty: exit with ExitCode
    int ExitCode = ExitOk;
};

// Parses the arguments and checks the settings and, with checkOutputs, the
// output paths. Prints --help and --version to `out`, and a usage error as
// one line to `err`.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err, bool checkOutputs = true);
