#include "results/output_file.h"

#include "results/errors.h"
#include "results/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void CheckOne(const std::string& option, const std::string& path) {
    const std::string what = option + " " + path;
    if (path.empty()) throw UsageError(option + ": the file name is empty");
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw UsageError(what + ": is a folder, not a file");
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    if (!fs::is_directory(folder, ec)) throw UsageError(what + ": there is no folder " + folder.string());
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        throw UsageError(what + ": is not a plain file");
    }
    // Creating the temporary file is the one sure test: permissions, a
    // read-only file system or a full directory all show here.
    const std::string probe = TemporaryPathFor(path);
    const TemporaryFile mark(probe);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw UsageError(what + ": cannot write there (" + Reason(errno) + ")");
    ::close(fd);
    ::unlink(probe.c_str());
    if (fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0) {
        throw UsageError(what + ": the file is read-only");
    }
}

}  // namespace

void CheckOutputPaths(const OutputSettings& output) {
    const std::pair<const char*, const std::string*> outputs[] = {{"--csv", &output.Csv},
                                                                   {"--json", &output.Json},
                                                                   {"--plot", &output.Plot},
                                                                   {"--events-plot", &output.EventsPlot}};
    std::vector<std::pair<const char*, fs::path>> seen;
    for (const auto& [option, path] : outputs) {
        if (path->empty()) continue;
        CheckOne(option, *path);
        const fs::path resolved = fs::weakly_canonical(*path);
        for (const auto& [other, otherPath] : seen) {
            if (otherPath == resolved) {
                throw UsageError(std::string(option) + " " + *path + ": the same file as " + other);
            }
        }
        seen.emplace_back(option, resolved);
    }
    for (const auto& [option, path] : {std::pair{"--plot", &output.Plot}, std::pair{"--events-plot", &output.EventsPlot}}) {
        if (path->empty()) continue;
        const std::string ext = Lower(fs::path(*path).extension().string());
        if (ext != ".png" && ext != ".svg" && ext != ".pdf") {
            throw UsageError(std::string(option) + " " + *path + ": the name must end in .png, .svg or .pdf");
        }
    }
}

std::string TemporaryPathFor(const std::string& path) {
    const fs::path p(path);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + string.
    std::string name(1, '.');
    name.append(p.stem().string()).append(".tmp").append(std::to_string(::getpid()));
    name.append(p.extension().string());
    return (p.parent_path() / name).string();
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
    const auto failure = [&](int error) {
        return std::runtime_error("cannot write " + path + " (" + Reason(error) + ")");
    };
    const std::string temporary = TemporaryPathFor(path);
    const TemporaryFile mark(temporary);
    // O_EXCL, so that a file of the same name, which is not ours, is never
    // written into or removed.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw failure(errno);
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
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw failure(error);
    }
}
