/* SPDX-License-Identifier: MIT */
/* make-widths OUT: the columns of every code point, as the C library's
 * wcwidth gives them in C.UTF-8 (what the terminal program uses), written
 * to OUT as the runs of equal widths from U+0000 on: each run its length
 * in base 36, then '.' for no column, ',' for one, ':' for two. The page
 * embeds it, so that it erases as the terminal does. A code point the
 * locale has no width for (a control, a surrogate, one unassigned) takes
 * one column, as the terminal's width function gives it. */
#include <locale.h>
#include <stdio.h>
#include <wchar.h>

static int columns(unsigned code_point) {
    const int width = wcwidth((wchar_t)code_point);
    return width < 0 ? 1 : width;
}

static void put_run(FILE* out, unsigned long length, int width) {
    char digits[16];
    int used = 0;
    do {
        digits[used++] = "0123456789abcdefghijklmnopqrstuvwxyz"[length % 36];
        length /= 36;
    } while (length > 0);
    while (used > 0) fputc(digits[--used], out);
    fputc(".,:"[width], out);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: make-widths OUT\n", stderr);
        return 2;
    }
    /* Without the locale, or a C library that knows no wide character,
     * the table would be all ones: no table rather than a wrong one. */
    if (setlocale(LC_CTYPE, "C.UTF-8") == NULL || columns(0x4E2D) != 2 || columns(0x301) != 0) {
        fputs("make-widths: the C library has no widths for C.UTF-8\n", stderr);
        return 1;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == NULL) {
        perror(argv[1]);
        return 1;
    }
    unsigned long length = 0;
    int width = columns(0);
    for (unsigned code_point = 0; code_point <= 0x10FFFF; code_point++) {
        const int next = columns(code_point);
        if (next != width) {
            put_run(out, length, width);
            width = next;
            length = 0;
        }
        length++;
    }
    put_run(out, length, width);
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
