// SPDX-License-Identifier: MIT
// Reading the date line from a terminal the way the DOS line editor takes
// it, instead of through the terminal's own line mode.
#pragma once

#include <cstddef>
#include <cstdint>

enum class terminal_read {
    done,          // the line is in text, its length in count
    unavailable,   // the terminal's settings cannot be changed; nothing was read
    echo_failed,   // standard output refused the echo; error holds the errno
    input_failed,  // the terminal can no longer be read: a hang-up, or a
                   // background run that cannot be stopped; error holds the errno
};

// Puts the terminal on standard input in a non-canonical, no-echo mode for
// the read only, feeds the keys to the line editor (console/line_editor.hpp
// says what each does) and writes its echo to standard output.
//
// output holds what the run has shown so far and not yet written, the
// prompt's line last, from prompt_start on; pending is its size. It is
// written once the terminal is out of its line mode, so that a key typed the
// moment the prompt shows is the editor's, and pending is then set to 0.
// (In the background it is written at once, as a read of the terminal then
// stops the job.) After a stop and a resume (Ctrl-Z, fg) the prompt's line
// is drawn again, with what was typed, and the editing goes on.
//
// The terminal's settings are changed only while the program's process
// group is the terminal's foreground group; in the background the read
// stops the job with SIGTTIN, as a read of the terminal would, and takes
// the terminal on fg. Where no stop can happen (SIGTTIN ignored or blocked,
// an orphaned process group), the read fails with EIO, as the system's own
// read would. The settings are restored before this returns, and before the
// process ends or stops by a signal that arrives meanwhile, even one that
// comes while the echo is written; a stop that the system drops in the
// foreground (an orphaned process group) takes them again at once. The
// settings restored are those in force when the terminal was last taken,
// the editor's own changes left out: what a shell changed while the
// program was stopped (stty between Ctrl-Z and fg) stays.
terminal_read read_terminal_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& count,
                                 int& error, const char* output, std::size_t& pending,
                                 std::size_t prompt_start);
