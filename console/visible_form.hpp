// SPDX-License-Identifier: MIT
// How a character shows on a terminal or a console, and how it is taken
// off it again: the one rule for the line editor's echo, the echo of
// redirected input on a terminal and on a Windows console, so that no byte
// of a line reaches a screen as a control it would act on.
//
// Pure and portable: no system header, no locale, no heap, no exceptions.
// The one thing it cannot know, the number of columns a character takes on
// the screen, comes from the platform as a function.
#pragma once

#include <cstddef>
#include <cstdint>

// The columns that one complete, well-formed UTF-8 sequence of 2 to 4 bytes
// takes on the screen: 0 (a combining mark), 1 or 2. Any other value counts
// as 1. Called only for such sequences: ASCII, control characters and bytes
// that belong to no sequence have widths of their own (see visible_form).
using character_width = std::uint8_t (*)(const std::uint8_t* bytes, std::uint8_t size);

// For a code page of one byte per character (a Windows console's): whether
// byte, 0x80 to 0xFF, is a letter of that code page, to be shown as it is
// in one column.
using code_page_letter = bool (*)(std::uint8_t byte);

// How a character shows:
//  - a control character, 0 to 31 and DEL, as ^@ to ^_ and ^?: 2 columns;
//  - a C1 control as M-^@ to M-^_, 4 columns, whether it is a byte 0x80 to
//    0x9F outside any UTF-8 sequence or a UTF-8 character U+0080 to U+009F
//    (C2 80 to C2 9F): raw, either may open a control sequence (0x9B and
//    U+009B are CSI);
//  - any other byte 0x80 to 0xBF outside a sequence as M-  to M-? (as cat
//    -v shows them), 3 columns, since raw it would glue onto a neighbour;
//  - everything else as it is: printable ASCII (1 column), a well-formed
//    UTF-8 character (the columns width gives), a byte 0xC0 to 0xFF that
//    starts no sequence (1 column).
// With letter given, the bytes are a code page's, one character each: a
// byte from 0x80 up shows as it is in one column when letter says it is a
// letter, and as M-^X, M-^? or M-X (4 or 3 columns) when not.
//
// bytes is one character: a single byte, or a well-formed UTF-8 sequence of
// 2 to 4 bytes. visible_form writes at most visible_room bytes to out and
// returns how many. Every form but that of a UTF-8 character of 2 to 4
// bytes takes as many columns as it has bytes.
inline constexpr std::uint8_t visible_room = 4;
std::uint8_t visible_form(const std::uint8_t* bytes, std::uint8_t size, char* out,
                          code_page_letter letter = nullptr) noexcept;
std::uint8_t visible_columns(const std::uint8_t* bytes, std::uint8_t size, character_width width,
                             code_page_letter letter = nullptr) noexcept;

// What a byte did to a line.
enum class key_action : std::uint8_t {
    store,        // a character was added to the line
    erase,        // the last character was taken back (Backspace, DEL, Left arrow)
    bell,         // a character found no room: refused whole, echo is BEL
    end_of_line,  // CR, LF, Ctrl-D or the end of input: the line is complete
    ignore,       // nothing changed: a key such as an arrow, or erase on an empty line
    pending,      // held as part of a key or character not yet complete
};

// The most the echo of one answer can hold: an escape sequence cut short,
// stored as typed, and then the erase of the widest character.
inline constexpr std::size_t line_editor_echo_room = 48;

struct key_answer {
    key_action action;
    std::uint8_t echo_size;
    // Bytes for the screen, in order.
    char echo[line_editor_echo_room];
};

// Adds bytes to the answer's echo, as many as it has room for.
void append(key_answer& answer, const char* bytes, std::size_t size) noexcept;
// The form of a character, by visible_form.
void append_visible(key_answer& answer, const std::uint8_t* bytes, std::uint8_t size,
                    code_page_letter letter) noexcept;
// The same, and the columns the character takes, as visible_columns gives
// them: each form made once.
std::uint8_t append_shown(key_answer& answer, const std::uint8_t* bytes, std::uint8_t size,
                          character_width width, code_page_letter letter) noexcept;
// A character of columns cells taken off the screen: back over it, blank
// it, and back again.
void append_erase(key_answer& answer, std::uint8_t columns) noexcept;
