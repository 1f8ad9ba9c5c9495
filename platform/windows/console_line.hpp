// SPDX-License-Identifier: MIT
// Reading the date line from a Windows console the way the DOS line editor
// takes it, instead of through the console's own line input.
#pragma once

#include <cstdint>
#include <windows.h>

enum class console_read {
    done,           // the line is in text, its length in count
    not_a_console,  // standard input is redirected; nothing was read
    unavailable,    // a console whose mode cannot be set; nothing was read
    echo_failed,    // standard output refused the echo; error holds the cause
};

// With a console as standard input, takes the console's line input and
// echo off for the read only and edits the line as DOS does, at most
// max_kept characters. The console's input mode is given back before this
// returns, and before the process ends by Ctrl-C or Ctrl-Break meanwhile.
console_read read_console_line(HANDLE in, std::uint8_t* text, std::uint8_t max_kept,
                               std::uint8_t& count, DWORD& error);

// Writes all of bytes to standard output; false, with the Win32 error in
// error, when it refuses them.
bool write_all(const char* bytes, DWORD size, DWORD& error);
