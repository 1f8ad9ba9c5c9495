/* SPDX-License-Identifier: MIT */
/* Preloaded by the clock's fault tests: CLOCK_REALTIME reads as the count
   of seconds in COMPLEANNO_CLOCK, far outside what libfaketime takes, or
   fails with EPERM, as under a filter that refuses the call, when it is
   "fail". Other clocks are left as they are. */
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int clock_gettime(clockid_t clock, struct timespec* now) {
    const char* wanted = getenv("COMPLEANNO_CLOCK");
    if (clock != CLOCK_REALTIME || wanted == NULL) {
        int (*real)(clockid_t, struct timespec*) =
            (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
        return real(clock, now);
    }
    if (strcmp(wanted, "fail") == 0) {
        errno = EPERM;
        return -1;
    }
    now->tv_sec = (time_t)strtoll(wanted, NULL, 10);
    now->tv_nsec = 0;
    return 0;
}
