/* SPDX-License-Identifier: MIT */
/* Preloaded by the terminal tests: signals that come while the echo of
   Enter is written. A write of a lone CR to standard output first raises
   the signals that COMPLEANNO_ECHO_SIGNALS lists (their numbers, separated
   by commas), in that order, and then goes through: each is taken by the
   program's handler during a write that succeeds. */
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

ssize_t write(int fd, const void* bytes, size_t size) {
    if (fd == STDOUT_FILENO && size == 1 && *(const char*)bytes == '\r') {
        const char* list = getenv("COMPLEANNO_ECHO_SIGNALS");
        while (list != NULL && *list != '\0') {
            char* end = NULL;
            const long signal = strtol(list, &end, 10);
            if (end == list) break;
            (void)raise((int)signal);
            list = *end == ',' ? end + 1 : end;
        }
    }
    return syscall(SYS_write, fd, bytes, size);
}
