#include "results/temporary_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// Only lock-free atomics may be touched inside a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);

// The temporary file, its path written before it is marked, so that the
// handler never reads a half-written path.
char temporaryPath[PATH_MAX + 1];
std::atomic<bool> temporaryMarked{false};

}  // namespace

TemporaryFile::TemporaryFile(const std::string& target) {
    if (temporaryMarked.load()) throw std::logic_error("a temporary file is marked already");
    const std::filesystem::path p(target);
    const std::string extension = p.extension().string();
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + string.
    std::string name(1, '.');
    name.append(p.stem().string()).append(".XXXXXX").append(extension);
    path_ = (p.parent_path() / name).string();
    fd_ = ::mkostemps(path_.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // The name is known only once the file exists, so it is marked a moment
    // after; a signal that ends the program between the two leaves a file
    // whose name is in nobody's way.
    std::memcpy(temporaryPath, path_.c_str(), path_.size() + 1);
    temporaryMarked = true;
    // mkstemp makes the file for its owner alone; the result is meant to be
    // read as any new file of the user's is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

TemporaryFile::~TemporaryFile() {
    if (error_ != 0) return;
    Close();
    if (!kept_) ::unlink(path_.c_str());
    temporaryMarked = false;
}

int TemporaryFile::Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
}

void TemporaryFile::Keep() { kept_ = true; }

void RemoveMarkedTemporary() {
    if (temporaryMarked.load()) ::unlink(temporaryPath);
}
