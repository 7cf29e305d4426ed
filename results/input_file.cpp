#include "results/input_file.h"

#include "results/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>

namespace {

// Closes the file however the reading ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether the open file is a pipe without a name, such as the one a shell
// makes for <(command): its link in /proc names no path but the pipe.
bool IsUnnamedPipe(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::array<char, 64> target{};
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
    return n > 0 && std::string_view(target.data(), static_cast<std::size_t>(n)).starts_with("pipe:");
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

}  // namespace

std::string ReadInputFile(const std::string& what, const std::string& path) {
    // Opened without waiting: a named pipe would otherwise hold the open
    // itself until a writer came.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) throw UsageError(what + ": cannot read the file (" + Reason(errno) + ")");
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw UsageError(what + ": cannot read the file (" + Reason(errno) + ")");
    }
    const bool pipe = S_ISFIFO(status.st_mode) && IsUnnamedPipe(file.get());
    if (!S_ISREG(status.st_mode) && !pipe) throw UsageError(what + ": is " + KindOf(status.st_mode) + ", not a file");
    // A pipe's writer is the user's own command: wait for it as a shell would.
    if (pipe) ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    const auto tooLarge = [&] {
        return UsageError(what + ": is larger than " + std::to_string(MaxInputFileBytes >> 20) +
                          " MiB, too large for settings");
    };
    if (static_cast<std::uint64_t>(status.st_size) > MaxInputFileBytes) throw tooLarge();

    std::string content;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n == 0) return content;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw UsageError(what + ": cannot read the file (" + Reason(errno) + ")");
        }
        content.append(buffer.data(), static_cast<std::size_t>(n));
        if (content.size() > MaxInputFileBytes) throw tooLarge();
    }
}
