/*
 * Gives each caller its own settings object to read and write.
 */
#include "measure/remembered.h"

std::unique_ptr<QSettings> RememberedSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "pr4scope", "measure");
}
