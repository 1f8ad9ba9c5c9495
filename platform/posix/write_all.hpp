// SPDX-License-Identifier: MIT
// Writing a run of bytes to standard output whole, for the output buffer
// and for the terminal's echo alike.
#pragma once

#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <unistd.h>

// Writes all of bytes, going on after a partial write, an interrupted one
// or one that would block. False, with errno set (EIO for a write that took nothing), when
// standard output refuses them.
inline bool write_all(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking standard output that is full for now: wait
            // until it takes bytes again.
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR) {
                return false;
            }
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
