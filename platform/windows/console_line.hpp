// SPDX-License-Identifier: MIT
// Reading the date line from a Windows console the way the DOS line editor
// takes it, instead of through the console's own line input.
#pragma once

#include <cstdint>
#include <windows.h>

#include "platform/line_editor.hpp"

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

// Writes all of bytes to standard output; false, with the Win32 error in
// error, when it refuses them.
bool write_all(const char* bytes, DWORD size, DWORD& error);

// A console with UTF-8 as its code page shows each character in a column.
std::uint8_t one_column_utf8(const std::uint8_t* bytes, std::uint8_t size);
// But the console's own screen keeps a cell for each UTF-16 unit, so there
// a character beyond U+FFFF (four bytes of UTF-8, a surrogate pair) takes
// two, and is taken back by two.
std::uint8_t console_cells_utf8(const std::uint8_t* bytes, std::uint8_t size);

// The echo of redirected input where standard output is a console, as it
// shows on a terminal on Linux: no byte of the line reaches the console as
// a control it would act on (Wine's console passes an escape sequence on
// to its terminal). In the console's output code page, a letter shows as
// it is, a control byte as ^X, any other byte from 0x80 up as M-^X or M-X,
// each taken back whole; with UTF-8 as the code page, by line_echo.
class console_echo {
public:
    // True when standard output is a console; the echo then goes through
    // the calls below instead of standard output's buffer.
    bool open();
    // A byte kept at the end of the line, and the last one taken back;
    // false, with the Win32 error in error, when the console refuses them.
    bool keep(std::uint8_t byte, DWORD& error);
    bool take_back(DWORD& error);
    // The line has ended: what is held shows, then the CR.
    bool end_line(DWORD& error);

private:
    bool show(const key_answer& answer, DWORD& error);

    UINT code_page_ = 0;
    line_echo utf8_{console_cells_utf8};
    std::uint8_t count_ = 0;
    std::uint8_t columns_[255] = {};  // how many columns each kept byte took
};
