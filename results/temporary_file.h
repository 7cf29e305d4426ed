// The temporary file being written, known to the signal handlers, so that a
// program ended at once by a signal removes it: no one else would ever clear
// its temporary name away.
#pragma once

#include <string>

// Marks a file that is being written, under a temporary name, for removal
// should the program end at once while it exists; one at a time.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& path);
    ~TemporaryFile();  // unmarks it: by then it is renamed or removed
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
};

// Removes the marked temporary file, if there is one; safe inside a signal
// handler.
void RemoveMarkedTemporary();
