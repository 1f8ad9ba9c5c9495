// Writing a run of bytes to standard output whole, for the output buffer
// and for the terminal's echo alike.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes all of bytes, going on after a partial write or an interrupted
// one. False, with errno set (EIO for a write that took nothing), when
// standard output refuses them.
inline bool write_all(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
