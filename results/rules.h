// The rules of every setting, whether it comes from the command line, a JSON
// file or a window's field: the values' forms and ranges, each complaint one
// line (a UsageError) that names the option at fault.
#pragma once

#include "results/errors.h"
#include "results/settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The pieces, each throwing UsageError with `what` (an option's name) in
// front of its message.
// A finite number.
double ParseReal(const std::string& what, const std::string& text);
// A whole number of 0 or more, also written as 1e9.
std::uint64_t ParseCount(const std::string& what, const std::string& text);
// "14,16,18", "14:24:1" or a mixture ("14:20:2,30"): ascending, each value once.
std::vector<double> ParseSnrList(const std::string& what, const std::string& text);
// The same form for any quantity, each value within low to high `unit`.
std::vector<double> ParseValueList(const std::string& what, const std::string& text, double low, double high,
                                   const std::string& unit);

// The options given, each by its name ("--snr") with its text as typed, in
// the order given (a flag with an empty text).
using OptionTexts = std::vector<std::pair<std::string, std::string>>;

// The run settings that the options make, from those of "--config" where it
// is given, each value parsed and the rules between options applied (a
// --density on the ideal channel, --errors beside --precision); the outputs
// aside. The command line's reading of its options, and the Python module's
// of its keyword arguments. CheckRunSettings still has to follow. A warning
// about the config file (written by a newer version) goes to `warning`.
RunSettings SettingsFromOptions(const OptionTexts& options, std::string* warning = nullptr);

// The ranges of every setting, whether it came from the command line or from
// a JSON file; the messages name the options.
void CheckRunSettings(const RunSettings& settings);

// The limits beyond which a number makes no sense.
inline constexpr double MinSnrDb = -10, MaxSnrDb = 60;
inline constexpr std::size_t MaxSnrPoints = 1000;
inline constexpr std::uint64_t MaxBitsLimit = 1'000'000'000'000'000;  // 1e15
inline constexpr std::uint64_t MaxErrorsLimit = 1'000'000'000'000;    // 1e12
inline constexpr int MaxThreads = 1024;
inline constexpr int MaxBatchBlocksLimit = 65536;
inline constexpr double MaxSecondsLimit = 1e7;
inline constexpr double MaxFaultLevel = 1000;  // display units; the signal swings +-100
inline constexpr double MaxFaultBits = 1e12;   // bit periods
inline constexpr int MinPlotSide = 100, MaxPlotSide = 10000;

// The text without the spaces and tabs around it.
std::string Trim(const std::string& text);
// The parts of a comma-separated list, each trimmed of spaces and tabs.
std::vector<std::string> Split(const std::string& text, char separator);
// Exactly `count` comma-separated numbers, for the faults' parameter lists;
// `form` says what is wanted ("LEVEL,TAU,SPACING").
std::vector<double> ParseTuple(const std::string& what, const std::string& text, std::size_t count,
                               const char* form);
// Throws unless low <= value <= high.
void CheckRange(const std::string& what, double value, double low, double high, const std::string& unit = "");
// "sliding,viterbi": the detectors named.
std::array<bool, DetectorKinds> ParseDetectors(const std::string& what, const std::string& text);
// "800x600", each side within MinPlotSide to MaxPlotSide.
void ParsePlotSize(const std::string& what, const std::string& text, OutputSettings& output);
