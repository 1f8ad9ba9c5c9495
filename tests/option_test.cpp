// SPDX-License-Identifier: MIT
// The Linux program's command line: --help and --version answered on
// standard output, any other argument refused with one line on standard
// error, quoted safely, and status 64, and in no case a question asked or
// input read.
#include <cerrno>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace {

const std::string help_text =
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
    "Per saperne di piu': man compleanno\n";

const std::string version_text =
    "compleanno " COMPLEANNO_VERSION "\n"
    "Copyright (c) 2026 the compleanno developers\n"
    "Licenza MIT: sei libero di usarlo, modificarlo e ridistribuirlo.\n"
    "Non c'e' alcuna garanzia.\n";

std::string refusal(const std::string& argument) {
    return "compleanno: argomento non valido: '" + argument + "' (vedi compleanno --help)\n";
}

struct option_case {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int exit_code;
};

const option_case option_cases[] = {
    {{"--help"}, help_text, "", 0},
    {{"-h"}, help_text, "", 0},
    {{"--version"}, version_text, "", 0},
    {{"-V"}, version_text, "", 0},
    // The first argument decides.
    {{"--help", "--bogus"}, help_text, "", 0},
    {{"-V", "-h"}, version_text, "", 0},
    {{"--bogus", "--help"}, "", refusal("--bogus"), 64},
    // Only the exact spellings: no abbreviation, no bundling, no case folding.
    {{"--hel"}, "", refusal("--hel"), 64},
    {{"--helpx"}, "", refusal("--helpx"), 64},
    {{"-hV"}, "", refusal("-hV"), 64},
    {{"-v"}, "", refusal("-v"), 64},
    {{"--HELP"}, "", refusal("--HELP"), 64},
    {{"--"}, "", refusal("--"), 64},
    {{"-"}, "", refusal("-"), 64},
    {{""}, "", refusal(""), 64},
    // A date on the command line is not taken as the answer to the question.
    {{"15/06/1990"}, "", refusal("15/06/1990"), 64},
    {{"/?"}, "", refusal("/?"), 64},
    // Shown quoted, safe on a terminal: control bytes, C1 controls and
    // bytes outside well-formed UTF-8 escaped, characters kept.
    {{"\x1b]2;x\a"}, "", refusal("\\033]2;x\\a"), 64},
    {{"\x1b[6n"}, "", refusal("\\033[6n"), 64},
    {{"\xc2\x9b" "2J"}, "", refusal("\\302\\2332J"), 64},
    {{"it's \\ \xc3\xa9"}, "", refusal("it\\'s \\\\ \xc3\xa9"), 64},
    {{"\xff\xc3"}, "", refusal("\\377\\303"), 64},
    {{"a\tb\n"}, "", refusal("a\\tb\\n"), 64},
};

TEST(Options, AnsweredOrRefusedWithoutAQuestion) {
    for (const option_case& c : option_cases) {
        std::string shown;
        for (const std::string& a : c.arguments) {
            shown += " '" + a + "'";
        }
        SCOPED_TRACE(shown);
        std::vector<std::string> argv{COMPLEANNO_BINARY};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        process_options options;
        options.input = "15/06/1990\n";  // there to be left unread
        options.timeout_seconds = 10;
        const process_result r = run_process(argv, options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

// The help and the version go through the program's output, and so fail
// as it does on a standard output that cannot be written.
TEST(Options, UnwritableOutputEndsWithStatus74) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        process_options options;
        options.stdout_path = "/dev/full";
        options.timeout_seconds = 10;
        const process_result r = run_process({COMPLEANNO_BINARY, option}, options);
        EXPECT_EQ(r.err, "compleanno: impossibile scrivere sullo standard output: " +
                             c_library_cause(ENOSPC) + "\n");
        EXPECT_EQ(r.exit_code, 74);
    }
}

}  // namespace
