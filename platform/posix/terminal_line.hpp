// Reading the date line from a terminal the way the DOS line editor takes
// it, instead of through the terminal's own line mode.
#pragma once

#include <cstdint>

enum class terminal_read {
    done,         // the line is in text, its length in count
    unavailable,  // the terminal's settings cannot be changed; nothing was read
    echo_failed,  // standard output refused the echo; error holds the errno
};

// Puts the terminal on standard input in a non-canonical, no-echo mode for
// the read only, and echoes to standard output itself:
//  - at most max_kept characters are stored; any further one is refused
//    with BEL and neither echoed nor stored;
//  - Backspace (8) and DEL (127) erase the last character, on the screen and
//    in text; on an empty line they do nothing;
//  - CR or LF ends the line, echoed as a CR alone;
//  - Ctrl-D (4), or the end of input, ends the line with what was typed;
//  - every other control character is stored as typed and shown as ^X.
// The terminal's settings are restored before this returns, and before the
// process ends or stops by a signal that arrives meanwhile; after a stop the
// editing mode is taken up again.
terminal_read read_terminal_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& count,
                                 int& error);
