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

// The form the refusal shows, worked out here by decoding: a character is
// well formed when its bytes decode to a code point that needs exactly
// that many bytes and is no surrogate and no more than U+10FFFF.
std::size_t well_formed_size(const std::string& bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u;
    };
    const unsigned lead = byte(0);
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (size == 0 || lead >= 0xF8) return 0;
    unsigned code = lead & (0x7Fu >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return size;
}

std::string octal(unsigned char byte) {
    return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
            static_cast<char>('0' + (byte & 7))};
}

std::string shown_form(const std::string& argument) {
    std::string form;
    for (std::size_t at = 0; at < argument.size();) {
        const auto byte = static_cast<unsigned char>(argument[at]);
        const std::size_t size = well_formed_size(argument, at);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
        const bool c1 = size == 2 && byte == 0xC2 && static_cast<unsigned char>(argument[at + 1]) < 0xA0;
        if (size > 0 && !c1) {
            form += argument.substr(at, size);
            at += size;
            continue;
        }
        if (byte == '\'' || byte == '\\') {
            form += {'\\', static_cast<char>(byte)};
        } else if (byte >= 7 && byte <= 13) {
            form += {'\\', "abtnvfr"[byte - 7]};
        } else if (byte >= 0x20 && byte < 0x7F) {
            form += static_cast<char>(byte);
        } else {
            form += octal(byte);
        }
        ++at;
    }
    return form;
}

process_result refused(const std::string& argument) {
    process_options options;
    options.timeout_seconds = 10;
    return run_process({COMPLEANNO_BINARY, argument}, options);
}

// Every lead byte from 0x80 up, followed by every second byte and two
// continuation bytes: the C1 controls (U+0080 to U+009F, U+009F the last),
// overlong forms, surrogates, second bytes out of range, sequences past
// U+10FFFF, stray continuation bytes and bytes that start nothing are
// escaped; the characters around them are kept.
TEST(Options, EveryByteOutsideWellFormedUtf8IsEscaped) {
    // Checked here, so that the table below cannot pass by a wrong oracle.
    ASSERT_EQ(shown_form("\xc2\x9f\xc2\xa0\xe0\x9f\xbf\xed\xa0\x80\xf4\x90\x80\x80\xf0\x9f\x8e\x82"),
              "\\302\\237\xc2\xa0\\340\\237\\277\\355\\240\\200\\364\\220\\200\\200"
              "\xf0\x9f\x8e\x82");
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        SCOPED_TRACE(lead);
        std::string argument;
        for (int second = 1; second <= 0xFF; ++second) {
            argument += {static_cast<char>(lead), static_cast<char>(second), '\x80', '\x80', '.'};
        }
        const process_result r = refused(argument);
        EXPECT_EQ(r.err, refusal(shown_form(argument)));
        EXPECT_EQ(r.exit_code, 64);
    }
}

// Arguments longer than the refusal's line buffer, from 500 bytes to
// 100,000, their pieces (a byte, an escape of two or four bytes, a
// character of three or four) falling across the buffer's end at every
// offset: the whole argument, quoted once, and no byte more.
TEST(Options, LongRefusedArgumentIsQuotedWhole) {
    const std::string pieces[] = {"a", "\x1b", "\n", "'", "\xe2\x82\xac", "\xf0\x9f\x8e\x82", "\xc2\x9b"};
    for (const std::size_t length : {500, 1000, 4096, 100000}) {
        for (const std::string& piece : pieces) {
            for (std::size_t pad = 0; pad < 4; ++pad) {
                SCOPED_TRACE(std::to_string(length) + " bytes of " + testing::PrintToString(piece) +
                             " after " + std::to_string(pad));
                std::string argument(pad, 'x');
                std::string form(pad, 'x');
                const std::string piece_form = shown_form(piece);
                while (argument.size() < length) {
                    argument += piece;
                    form += piece_form;
                }
                const process_result r = refused(argument);
                EXPECT_EQ(r.err, refusal(form));
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.exit_code, 64);
            }
        }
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
