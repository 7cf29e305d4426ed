// The temporary file being written, known to the signal handlers, so that a
// program ended at once by a signal removes it: no one else would ever clear
// its temporary name away.
#pragma once

#include <string>

// A new file beside `target`, under a name of its own (".NAME.XXXXXX.EXT",
// by mkstemps), for writing before the rename into place; marked for
// removal should the program end at once while it exists, and removed when
// it goes out of scope unless kept. One at a time.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return fd_; }  // -1 when it could not be created, or is closed
    int Error() const { return error_; }    // why it could not be created (errno), or 0
    const std::string& Path() const { return path_; }
    int Close();  // 0, or why the close failed (errno)
    void Keep();  // renamed into place: not to be removed

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool kept_ = false;
};

// Removes the marked temporary file, if there is one; safe inside a signal
// handler.
void RemoveMarkedTemporary();
