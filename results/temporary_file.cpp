#include "results/temporary_file.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace {

// Only lock-free atomics may be touched inside a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);

// The temporary file, its path written before it is marked, so that the
// handler never reads a half-written path.
char temporaryPath[PATH_MAX + 1];
std::atomic<bool> temporaryMarked{false};

}  // namespace

TemporaryFile::TemporaryFile(const std::string& path) {
    if (temporaryMarked.load()) throw std::logic_error("a temporary file is marked already");
    if (path.size() > PATH_MAX) throw std::length_error("the file name is too long");
    std::memcpy(temporaryPath, path.c_str(), path.size() + 1);
    temporaryMarked = true;
}

TemporaryFile::~TemporaryFile() { temporaryMarked = false; }

void RemoveMarkedTemporary() {
    if (temporaryMarked.load()) ::unlink(temporaryPath);
}
