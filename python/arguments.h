// Python's keyword arguments read as the command line reads its options: each
// value turned into the text an option takes, then the command line's own
// parsing and checks, so a bad value gets the command line's message.
#pragma once

#include "results/settings.h"

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

// An argument by its Python name, with the option it stands for.
struct OptionArgument {
    const char* Name;     // "max_bits"
    const char* Option;   // "--max-bits"
    bool List = false;    // takes several values: a list, a tuple or an array
    bool Flag = false;    // True or False
};

// Those run() takes, in the order of `pr4ber --help`; samples() takes a part.
extern const std::vector<OptionArgument> RunArguments;

// The run settings that the given arguments make, the others left at their
// defaults (or those of config=): None is "not given". Raises TypeError for
// a value of the wrong type and ValueError, with the command line's message,
// for a bad one.
RunSettings SettingsFromArguments(const pybind11::dict& arguments);
