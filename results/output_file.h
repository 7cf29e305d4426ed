// Output files: checked before any work, and written through a temporary
// file in the same folder that is renamed into place when whole, so that a
// reader (or a run cut short) never finds half a file.
#pragma once

#include "results/settings.h"

#include <string>
#include <string_view>

// Throws UsageError, naming the option, unless every requested output can be
// created: its folder exists and takes a new file, it is not a folder, it
// differs from the other outputs, and a plot's name (--plot, --events-plot)
// ends in .png, .svg or .pdf.
void CheckOutputPaths(const OutputSettings& output);

// A file name beside `path` to write to before the rename, with the same
// extension.
std::string TemporaryPathFor(const std::string& path);

// Writes `content` to `path` through a temporary file that is renamed into
// place once every byte is on the disk; throws std::runtime_error saying why
// on failure, leaving any earlier file as it was and no temporary file.
void WriteFileAtomically(const std::string& path, std::string_view content);
