// SPDX-License-Identifier: MIT
// Reading the date line from a terminal the way the DOS line editor takes
// it, instead of through the terminal's own line mode.
#pragma once

#include <cstddef>
#include <cstdint>

enum class terminal_read {
    done,         // the line is in text, its length in count
    unavailable,  // the terminal's settings cannot be changed; nothing was read
    echo_failed,  // standard output refused the echo; error holds the errno
};

// Puts the terminal on standard input in a non-canonical, no-echo mode for
// the read only, feeds the keys to the line editor (platform/line_editor.hpp
// says what each does) and writes its echo to standard output.
//
// prompt is the part of the prompt's line already on the screen: after a
// stop and a resume (Ctrl-Z, fg) the line is drawn again, the prompt and
// what was typed, and the editing goes on.
//
// The terminal's settings are changed only while the program's process
// group is the terminal's foreground group; in the background the read
// stops the job with SIGTTIN, as a read of the terminal would, and takes
// the terminal on fg. They are restored before this returns, and before the
// process ends or stops by a signal that arrives meanwhile; a stop that the
// system drops (an orphaned process group) takes them again at once.
terminal_read read_terminal_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& count,
                                 int& error, const char* prompt, std::size_t prompt_size);
