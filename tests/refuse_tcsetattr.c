/* SPDX-License-Identifier: MIT */
/* Preloaded by the terminal tests: a terminal whose settings cannot be
   changed, as a device that refuses TCSETS; reading them still works. */
#include <errno.h>
#include <termios.h>

int tcsetattr(int fd, int when, const struct termios* settings) {
    (void)fd;
    (void)when;
    (void)settings;
    errno = EINVAL;
    return -1;
}
