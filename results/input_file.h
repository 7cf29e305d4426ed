// Input files, read whole before anything else is done with them. Only what
// cannot leave pr4ber waiting is read: a plain file, or a pipe that a shell
// hands over with a path (--config <(command), /dev/stdin); a named pipe
// would wait for a writer that may never come, and a device may never end.
#pragma once

#include <cstddef>
#include <string>

// More than any settings file holds: the guard against an input without end.
inline constexpr std::size_t MaxInputFileBytes = std::size_t{256} << 20;

// The content of the file at `path`; throws UsageError beginning with
// `what` (the option and the path) and saying why it cannot be read.
std::string ReadInputFile(const std::string& what, const std::string& path);
