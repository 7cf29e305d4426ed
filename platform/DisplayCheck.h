// Whether the windowing system can show the program at all, asked before Qt
// starts: Qt aborts when it finds no display, with advice that does not help.
#pragma once

#include <string>

// Why the program cannot be shown here, as one line that says how to run it
// all the same; empty when it can be shown, or when Qt will use a platform
// other than X (QT_QPA_PLATFORM=offscreen, a Wayland session), which Qt
// then judges itself. `program` is the command that started the program,
// for the line's example.
std::string DisplayProblem(const std::string& program);
