// Output files: checked before any work, and written through a temporary
// file in the same folder that is renamed into place when whole, so that a
// reader (or a run cut short) never finds half a file.
#pragma once

#include "results/settings.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Throws UsageError, naming the option, unless every requested output can be
// created: its folder exists and takes a new file, it is not a folder, it is
// none of `inputs` (a name for the message, and a path) nor another output,
// by another name either, and a plot's name (--plot, --events-plot) ends in
// .png, .svg or .pdf.
void CheckOutputPaths(const OutputSettings& output,
                      const std::vector<std::pair<std::string, std::string>>& inputs = {});

// Writes `content` to `path` through a temporary file that is renamed into
// place once every byte is on the disk; throws std::runtime_error saying why
// on failure, leaving any earlier file as it was and no temporary file.
void WriteFileAtomically(const std::string& path, std::string_view content);
