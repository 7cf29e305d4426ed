#include "surface/PaletteFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

void ReadPaletteFile(const std::string& path, std::uint8_t (&palette)[PaletteFileSize]) {
    // Non-blocking, so that a chosen FIFO without a writer or a terminal
    // cannot stall the window's thread; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;

    // Read into a buffer first: a read that fails half-way must not leave
    // undefined bytes in the palette.
    std::uint8_t bytes[PaletteFileSize];
    std::size_t got = 0;
    while (got < PaletteFileSize) {
        const ssize_t n = ::read(fd, bytes + got, PaletteFileSize - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // end of file, a directory, nothing ready, or an error
        }
    }
    ::close(fd);
    std::memcpy(palette, bytes, got);
}
