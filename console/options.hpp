// SPDX-License-Identifier: MIT
// The command line of the Linux and the Windows programs, apart from either
// system: which argument asks for what, the texts of the answers, and the
// quoted form in which a refused argument is shown. Each program gets its
// arguments and writes the texts its own way (platform/posix/options.cpp,
// platform/windows/options.cpp); the DOS program has no options.
//
// Pure and portable: no system header, no locale, no heap, no exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/utf8.hpp"

// What the first argument asks for. Only the exact spellings count: no
// abbreviation, no bundling, no case folding.
enum class option_asked : std::uint8_t { help, version, refused };

// Windows programs take "/?" for help too.
enum class option_style : std::uint8_t { posix, windows };

constexpr bool is_spelled(const char* argument, const char* name) {
    while (*name != '\0' && *argument == *name) {
        ++argument;
        ++name;
    }
    return *argument == *name;
}

constexpr option_asked option_of(const char* argument, option_style style) {
    if (is_spelled(argument, "--help") || is_spelled(argument, "-h") ||
        (style == option_style::windows && is_spelled(argument, "/?"))) {
        return option_asked::help;
    }
    if (is_spelled(argument, "--version") || is_spelled(argument, "-V")) {
        return option_asked::version;
    }
    return option_asked::refused;
}

// The status after a refused argument, as sysexits.h has EX_USAGE.
inline constexpr std::uint8_t usage_status = 64;

// The quoted form of a refused argument, safe to show on a terminal, taken
// piece by piece: printable ASCII and well-formed UTF-8 stand for
// themselves, except that ' and \ are written \' and \\; BEL, BS, TAB, LF,
// VT, FF and CR are \a, \b, \t, \n, \v, \f and \r; every other control
// byte (C0, DEL, and the two bytes of a C1 control in UTF-8, U+0080 to
// U+009F), and every byte that is no part of a well-formed UTF-8 sequence
// (a stray continuation byte, a sequence cut short, overlong or past
// U+10FFFF, a surrogate), is a backslash and its three octal digits, as
// \033. So the form reads back to the argument, byte for byte.
struct escaped_piece {
    std::uint8_t used;  // bytes of the argument it stands for, 1 to 4
    std::uint8_t size;  // bytes of text
    char text[4];
};

// The piece for the bytes at argument, which is not at its NUL.
constexpr escaped_piece escape_next(const char* argument) {
    const auto byte = static_cast<unsigned char>(argument[0]);
    escaped_piece piece{1, 1, {static_cast<char>(byte), 0, 0, 0}};
    if (byte == '\'' || byte == '\\') {
        piece.size = 2;
        piece.text[0] = '\\';
        piece.text[1] = static_cast<char>(byte);
        return piece;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        return piece;
    }
    if (byte >= 0x80) {
        std::uint8_t bytes[4] = {byte, 0, 0, 0};
        for (std::size_t i = 1; i < 4 && bytes[i - 1] != 0; ++i) {
            bytes[i] = static_cast<std::uint8_t>(argument[i]);
        }
        const std::uint8_t size = utf8_length(bytes, sizeof bytes);
        if (size > 0 && !utf8_is_c1_control(bytes, size)) {
            piece.used = size;
            piece.size = size;
            for (std::uint8_t i = 0; i < size; ++i) {
                piece.text[i] = argument[i];
            }
            return piece;
        }
    }
    constexpr char named[] = "abtnvfr";  // for 7 to 13
    piece.text[0] = '\\';
    if (byte >= 7 && byte <= 13) {
        piece.size = 2;
        piece.text[1] = named[byte - 7];
        return piece;
    }
    piece.size = 4;
    piece.text[1] = static_cast<char>('0' + (byte >> 6));
    piece.text[2] = static_cast<char>('0' + ((byte >> 3) & 7));
    piece.text[3] = static_cast<char>('0' + (byte & 7));
    return piece;
}

// The texts that answer help or version as the style has them: the i-th,
// from 0, and null past the last; null for a refusal. Each ends in '$' for
// display_string, in plain ASCII like the dialogue's (an accent is the
// letter and an apostrophe), with lines ending in LF: a program whose
// lines end otherwise writes its own line end for each LF. The help is its
// usage line, the body, and where to read more, each as the style has it.
const char* answer_text(option_asked asked, option_style style, std::uint8_t i);

// Where the refusal's bytes go: standard error, as the system writes it.
// Each call brings whole characters, so that a console can convert them.
using refusal_sink = void (*)(const char* bytes, std::size_t size);

// The room the refusal is gathered in: the line goes out in few writes.
inline constexpr std::size_t refusal_room = 512;

// The refusal of argument: a head, the argument quoted by escape_next
// and a tail, gathered and given to sink whenever the next piece would
// not fit in refusal_room and at the end. With crlf, each LF of the texts
// goes as CR LF.
void write_refusal(const char* argument, bool crlf, refusal_sink sink);

// Where the texts of the help and the version go: the output service,
// whose failure ends the run.
using answer_sink = void (*)(const char* text);

// The whole answer to a command line whose first argument is argument:
// the help or the version, each text in turn to show, and status 0; or
// the refusal to refuse (with CR LF line ends in the Windows style), and
// usage_status. Gives the status the run ends with.
std::uint8_t answer_option(const char* argument, option_style style, answer_sink show,
                           refusal_sink refuse);
