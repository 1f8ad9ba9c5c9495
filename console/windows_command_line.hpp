// SPDX-License-Identifier: MIT
// The first argument of a Windows command line, split as the C runtime of
// today's Windows splits it for main: the program has no C runtime, so it
// does so itself. Pure, for the tests to run anywhere.
//
// The program's name ends at the first space or tab outside double
// quotes, and its quotes are dropped. An argument ends likewise; inside
// it, 2n backslashes before a double quote are n backslashes and the
// quote opens or closes a quoted part, 2n+1 are n backslashes and a
// quote; "" inside a quoted part is one quote; any other backslash is
// itself.
#pragma once

#include <cstddef>

// The room that the longest argument a command line can hold (32,767
// UTF-16 units) takes in UTF-8, and its NUL.
inline constexpr std::size_t argument_room = 3 * 32767 + 1;

// Puts the UTF-16 unit or pair at units[i] into into (UTF-8; a lone
// surrogate as the three bytes it would have, which no well-formed
// UTF-8 holds) and gives the number of units taken.
constexpr std::size_t put_utf8(const char16_t* units, std::size_t i, char* into,
                               std::size_t& size) {
    const char32_t unit = units[i];
    char32_t code = unit;
    std::size_t taken = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        code = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        taken = 2;
    }
    // The bytes after the lead, 0 to 3; the lead has as many ones and one
    // more above its bits.
    const int more = code < 0x80 ? 0 : code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    const char32_t lead = more == 0 ? 0 : (0xFF00 >> (more + 1)) & 0xFF;
    into[size++] = static_cast<char>(lead | code >> 6 * more);
    for (int k = more - 1; k >= 0; --k) {
        into[size++] = static_cast<char>(0x80 | ((code >> 6 * k) & 0x3F));
    }
    return taken;
}

constexpr bool is_blank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// False when the command line holds no argument after the program's name;
// otherwise true, and the first argument in into, in UTF-8 and ending in a
// NUL. into has argument_room bytes.
constexpr bool first_argument(const char16_t* line, char* into) {
    std::size_t i = 0;
    for (bool quoted = false; line[i] != 0 && (quoted || !is_blank(line[i])); ++i) {
        if (line[i] == u'"') {
            quoted = !quoted;
        }
    }
    while (is_blank(line[i])) {
        ++i;
    }
    if (line[i] == 0) {
        return false;
    }
    std::size_t size = 0;
    bool quoted = false;
    for (;;) {
        // Put as they come, and halved before a quote.
        std::size_t backslashes = 0;
        while (line[i] == u'\\') {
            into[size++] = '\\';
            ++backslashes;
            ++i;
        }
        bool literal = true;
        if (line[i] == u'"') {
            if (backslashes % 2 == 0) {
                if (quoted && line[i + 1] == u'"') {
                    ++i;
                } else {
                    literal = false;
                    quoted = !quoted;
                }
            }
            size -= backslashes - backslashes / 2;
        }
        if (line[i] == 0 || (!quoted && is_blank(line[i]))) {
            break;
        }
        if (literal) {
            i += put_utf8(line, i, into, size);
        } else {
            ++i;
        }
    }
    into[size] = '\0';
    return true;
}
