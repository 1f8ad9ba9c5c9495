// SPDX-License-Identifier: MIT
// How the locale's characters show on a terminal, for the line editor and
// the echo of redirected input there. In a UTF-8 locale a character is a
// UTF-8 sequence of the columns the locale gives it; in any other (C, or
// no locale at all) a byte is a character, shown as it is in one column
// when the locale has it printable and in its visible form otherwise, so
// that what is kept and what is erased go by the same rule. LC_CTYPE must
// have been set from the environment for them to know any character beyond
// ASCII.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

inline bool locale_is_utf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Outside a UTF-8 locale: whether a byte from 0x80 up is a printable
// character of the locale's code page.
inline bool locale_letter(std::uint8_t byte) { return std::isprint(byte) != 0; }

inline std::uint8_t locale_width(const std::uint8_t* bytes, std::uint8_t size) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, reinterpret_cast<const char*>(bytes), size, &state);
    if (used != size) {
        return 1;  // not a character in this locale; the terminal shows one cell
    }
    const int columns = wcwidth(wide);
    return columns < 0 ? 1 : static_cast<std::uint8_t>(columns);
}
