#include "results/output_file.h"

#include "results/errors.h"
#include "results/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The folder a file goes into.
fs::path FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// What names a file whether or not it exists yet: its device and inode, or
// for a new file its folder's and its own name. Strings cannot tell "a/../b"
// or a hard link from another name.
struct Identity {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Name;  // empty for a file that exists
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return Identity{status.st_dev, status.st_ino, {}};
    if (::stat(FolderOf(path).c_str(), &status) == 0) {
        return Identity{status.st_dev, status.st_ino, fs::path(path).filename().string()};
    }
    return std::nullopt;
}

void CheckOne(const std::string& option, const std::string& path) {
    // A name is quoted cut short: it may be thousands of bytes long.
    const std::string what = option + " " + Excerpt(path);
    if (path.empty()) throw UsageError(option + ": the file name is empty");
    // Asked with stat rather than std::filesystem, whose errors on a name
    // too long or a loop of links are exceptions, and whose answers leave
    // out why.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) throw UsageError(what + ": is a folder, not a file");
        if (!S_ISREG(status.st_mode)) throw UsageError(what + ": is not a plain file");
    } else if (errno != ENOENT) {
        throw UsageError(what + ": cannot write there (" + Reason(errno) + ")");
    }
    const std::string folder = FolderOf(path).string();
    const bool found = ::stat(folder.c_str(), &status) == 0;
    if (!found && errno != ENOENT && errno != ENOTDIR) {
        throw UsageError(what + ": cannot write there (" + Reason(errno) + ")");
    }
    if (!found || !S_ISDIR(status.st_mode)) throw UsageError(what + ": there is no folder " + Excerpt(folder));
    // Creating a temporary file is the one sure test: permissions, a
    // read-only file system or a full directory all show here.
    const TemporaryFile probe(path);
    if (probe.Descriptor() < 0) {
        // A folder that exists yet has no room for a name is one of the
        // system's own (/proc, /sys), not a missing one.
        const std::string reason = probe.Error() == ENOENT ? "the folder " + Excerpt(folder) + " takes no new files"
                                                           : Reason(probe.Error());
        throw UsageError(what + ": cannot write there (" + reason + ")");
    }
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        throw UsageError(what + ": the file is read-only");
    }
}

}  // namespace

void CheckOutputPaths(const OutputSettings& output, const std::vector<std::pair<std::string, std::string>>& inputs) {
    std::vector<std::pair<std::string, Identity>> seen;
    for (const auto& [name, path] : inputs) {
        if (const std::optional<Identity> identity = IdentityOf(path)) seen.emplace_back(name, *identity);
    }
    for (const auto& [option, path] : output.Files()) {
        if (path.empty()) continue;
        CheckOne(option, path);
        const std::optional<Identity> identity = IdentityOf(path);
        for (const auto& [other, otherIdentity] : seen) {
            if (identity && *identity == otherIdentity) {
                throw UsageError(std::string(option) + " " + Excerpt(path) + ": the same file as " + other +
                                 ", which it would overwrite");
            }
        }
        if (identity) seen.emplace_back(option, *identity);
    }
    for (const auto& [option, path] : {std::pair{"--plot", &output.Plot}, std::pair{"--events-plot", &output.EventsPlot}}) {
        if (path->empty()) continue;
        const fs::path name = fs::path(*path).filename();
        const std::string ext = Lower(name.extension().string());
        // ".png" alone is a hidden file without an extension, not a PNG without a name.
        const std::string bare = Lower(name.string());
        if (bare == ".png" || bare == ".svg" || bare == ".pdf") {
            throw UsageError(std::string(option) + " " + Excerpt(*path) + ": the file needs a name before " + bare);
        }
        if (ext != ".png" && ext != ".svg" && ext != ".pdf") {
            throw UsageError(std::string(option) + " " + Excerpt(*path) + ": the name must end in .png, .svg or .pdf");
        }
    }
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
    const auto failure = [&](int error) {
        return std::runtime_error("cannot write " + Excerpt(path) + " (" + Reason(error) + ")");
    };
    // A name of its own (mkstemp), so that a file left by a program killed
    // outright, or another run's, is never written into, removed or in the way.
    TemporaryFile temporary(path);
    const int fd = temporary.Descriptor();
    if (fd < 0) throw failure(temporary.Error());
    // Every byte must reach the disk before the rename: a full disk, a quota
    // or a size limit shows as a short or failed write, a failed flush to the
    // disk, or a failed close.
    int error = 0;
    for (std::size_t done = 0; done < content.size() && error == 0;) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            error = ENOSPC;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (const int closed = temporary.Close(); error == 0) error = closed;
    if (error == 0 && ::rename(temporary.Path().c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) throw failure(error);
    temporary.Keep();
}
