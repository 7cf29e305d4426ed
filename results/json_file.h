// The JSON file of a run: the program's version, every setting that decides
// the counts, and the results. Its settings are what `--config` reads back,
// so that a run can be repeated with the same counts.
#pragma once

#include "results/sweep_result.h"

#include <string>

std::string ResultJson(const SweepResult& result);

// The settings that decide the counts, as the file holds them, on one line.
std::string SettingsJsonText(const RunSettings& settings);

// The settings of the JSON file at `path`: the "settings" object of a file
// that pr4ber wrote, or a hand-written object of the same keys, any of them
// left out for its default. Where the results go is not among them. Throws
// UsageError naming the file and the key at fault, for a key given twice,
// and for a file of another program; a file of a newer pr4ber is read, with
// a line saying so in `warning`.
RunSettings ReadRunConfig(const std::string& path, std::string* warning = nullptr);

// How deep a settings file may nest its objects and lists, and how many
// values it may hold besides the results of a results file.
inline constexpr int MaxConfigDepth = 16;
inline constexpr std::size_t MaxConfigValues = 100'000;
