// SPDX-License-Identifier: MIT
// Reading the date line from a Windows console the way the DOS line editor
// takes it, instead of through the console's own line input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <windows.h>

enum class console_take {
    taken,          // the console is the editor's until read_console_line
    not_a_console,  // standard input is redirected
    unavailable,    // a console whose mode cannot be set
};

// With a console as standard input, turns its line input and echo off, so
// that the keys are the line editor's. Called before the prompt is written:
// a key typed the moment the prompt shows then reaches the editor, not the
// console's own line editing. The input mode is given back by
// read_console_line, by give_back_console, and by Ctrl-C or Ctrl-Break.
console_take take_console(HANDLE in);

// With the console taken, edits one line as DOS does, at most max_kept
// characters, and gives the console's input mode back before it returns.
// False, with the Win32 error in error, when standard output refused the
// echo.
bool read_console_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& count,
                       DWORD& error);

// Gives the console's input mode back if it is still taken: for a run that
// ends before its line is read.
void give_back_console();

// Writes all of bytes to handle, going on after a partial write: as they
// are, or, with code_page not 0 (the handle is a console), decoded from
// that code page and written as the characters they are, whatever the
// console's own code page; so a call brings whole characters, at most
// write_room bytes to a console. False, with the Win32 error in error,
// when the handle refuses them (a write that takes nothing counts as an
// input/output error).
inline constexpr int write_room = 512;
bool write_all(HANDLE handle, UINT code_page, const char* bytes, DWORD size, DWORD& error);

// A console with UTF-8 as its code page shows each character in a column.
std::uint8_t one_column_utf8(const std::uint8_t* bytes, std::uint8_t size);
// But the console's own screen keeps a cell for each UTF-16 unit, so there
// a character beyond U+FFFF (four bytes of UTF-8, a surrogate pair) takes
// two, and is taken back by two.
std::uint8_t console_cells_utf8(const std::uint8_t* bytes, std::uint8_t size);

// The echo of redirected input where standard output is a console, as it
// shows on a terminal on Linux (console/redirected_line.hpp): no byte of
// the line reaches the console as a control it would act on (Wine's
// console passes an escape sequence on to its terminal). True when standard
// output is a console, with its output code page in code_page and that code
// page's letters found for is_code_page_letter; the echo then goes through
// echo_on_console instead of standard output's buffer.
bool open_console_echo(UINT& code_page);
bool is_code_page_letter(std::uint8_t byte);
// False, with the Win32 error in error, when the console refuses them.
bool echo_on_console(const char* bytes, std::size_t size, DWORD& error);
