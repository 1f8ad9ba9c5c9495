// SPDX-License-Identifier: MIT
// --help, --version and the refusal of any other argument. These texts are
// the Linux program's own, not the dialogue's: in plain ASCII like the
// dialogue's (an accent is the letter and an apostrophe), ending in LF as
// Linux texts do, and written through the same output service, so a
// standard output that cannot be written ends the run with status 74 and
// its message here too.

#include "platform/posix/options.hpp"

#include "platform/services.hpp"

#include <cstring>
#include <unistd.h>

#ifndef COMPLEANNO_VERSION
#error "COMPLEANNO_VERSION is set by the build, from the project's version"
#endif

namespace {

// As sysexits.h has EX_USAGE.
constexpr std::uint8_t usage_status = 64;

// display_string stops at the first '$'.
const char help_text[] =
    "Uso: compleanno [-h | --help | -V | --version]\n"
    "\n"
    "Chiede la data di nascita e risponde con gli anni che compirai al\n"
    "prossimo compleanno e i giorni che mancano, dalla data di oggi del\n"
    "sistema.\n"
    "\n"
    "La data si scrive su una riga: giorno, mese e anno, per esempio\n"
    "15/06/1990 o 15 6 1990; i separatori ammessi sono /*() x=:-\n"
    "\n"
    "Stato di uscita: dopo una risposta i giorni che mancano, modulo 256;\n"
    "dopo un errore di formato il codice del primo carattere rifiutato;\n"
    "255 dopo un mese fuori da 1-12 o un anno nel futuro; 74 se lo standard\n"
    "input non si puo' leggere o lo standard output non si puo' scrivere;\n"
    "64 per un argomento non valido.\n"
    "\n"
    "  -h, --help     mostra questo aiuto ed esce\n"
    "  -V, --version  mostra la versione ed esce\n"
    "\n"
    "Per saperne di piu': man compleanno\n"
    "$";

const char version_text[] =
    "compleanno " COMPLEANNO_VERSION "\n"
    "Copyright (c) 2026 the compleanno developers\n"
    "Licenza MIT: sei libero di usarlo, modificarlo e ridistribuirlo.\n"
    "Non c'e' alcuna garanzia.\n"
    "$";

// By hand rather than strcmp: one more function bound from the C library
// costs every run, arguments or not, under the package's bind-now linking.
bool is(const char* argument, const char* name) {
    while (*name != '\0' && *argument == *name) {
        ++argument;
        ++name;
    }
    return *argument == *name;
}

void write_error(const char* text) {
    // Best effort: there is nobody else to tell if standard error fails.
    (void)!write(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

void answer_arguments(int argc, char** argv) {
    const char* const argument = argc > 1 ? argv[1] : "";
    if (is(argument, "--help") || is(argument, "-h")) {
        display_string(help_text);
        terminate_with_return_code(0);
    }
    if (is(argument, "--version") || is(argument, "-V")) {
        display_string(version_text);
        terminate_with_return_code(0);
    }
    write_error("compleanno: argomento non valido: '");
    write_error(argument);
    write_error("' (vedi compleanno --help)\n");
    terminate_with_return_code(usage_status);
}
