// SPDX-License-Identifier: MIT
// The columns a UTF-8 character takes on the screen, from the locale's
// character widths: the width function the line editor and the echo of
// redirected input are given on a terminal. LC_CTYPE must have been set
// from the environment for it to know any character beyond ASCII.
#pragma once

#include <cstdint>
#include <cwchar>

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
