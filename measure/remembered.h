// Where the Measure windows remember their last settings between runs of the
// program: the user's own settings file of the program (QSettings, in the
// INI format under the user's configuration folder).
#pragma once

#include <QSettings>

#include <memory>

std::unique_ptr<QSettings> RememberedSettings();
