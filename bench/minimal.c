// SPDX-License-Identifier: MIT
/* The yardstick for the start-up cost of compleanno: the same system calls
 * and nothing else. It writes a prompt, reads once from standard input,
 * looks up the local date, writes an answer and ends with _exit, as
 * compleanno does. Plain C on the default dynamic libc, so whatever
 * compleanno spends beyond this is its own. */

#include <time.h>
#include <unistd.h>

static const char prompt[] = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";

static void put_two_digits(char* at, int value) {
    at[0] = (char)('0' + value / 10 % 10);
    at[1] = (char)('0' + value % 10);
}

int main(void) {
    char line[4096];
    char answer[] = "\r\n\r\nOggi: gg/mm/aaaa\r\n";
    char* const date = answer + 10;

    (void)!write(STDOUT_FILENO, prompt, sizeof prompt - 1);
    (void)!read(STDIN_FILENO, line, sizeof line);

    const time_t now = time(NULL);
    struct tm local;
    if (localtime_r(&now, &local) != NULL) {
        /* The answer shows the date, so the look-up cannot be left out. */
        put_two_digits(date, local.tm_mday);
        put_two_digits(date + 3, local.tm_mon + 1);
        put_two_digits(date + 6, (local.tm_year + 1900) / 100);
        put_two_digits(date + 8, local.tm_year + 1900);
    }
    (void)!write(STDOUT_FILENO, answer, sizeof answer - 1);
    _exit(0);
}
