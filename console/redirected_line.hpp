// SPDX-License-Identifier: MIT
// A line of redirected input as DOS's buffered input takes it, apart from
// any system: the platform reads or looks at the bytes as its input allows
// and feeds them here; this says how many belong to the line, keeps them,
// echoes them, and says how the line ended. The platform then only decides
// how to look at the byte after a CR and how to give back what the line
// did not take.
//
//  - LF or CR ends the line; a CR and the LF right after it are one line
//    end, and any other byte after a CR is the next line's;
//  - a BS takes the last kept byte back (on an empty line it does nothing);
//  - every other byte is a character, kept up to max_kept and dropped
//    after that, so a BS past the last one kept takes that one back.
//
// The echo, where there is one, goes to a sink in calls of at most
// line_editor_echo_room bytes. DOS's echo is the byte kept, and BS, blank,
// BS for one taken back, byte for byte: for a file or a pipe. On a
// terminal or a console a date file must not drive the screen: there each
// byte shows by visible_form (line_echo) and a BS takes the whole of that
// off the screen. The line's end echoes as a CR, where there is an echo.
//
// Pure and portable: no system header, no I/O, no globals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/line_editor.hpp"

// How many bytes DOS's buffered input keeps for a record of capacity bytes
// (the last is for the CR) whose text has room bytes: capacity - 1, no more
// than the text holds, none for a capacity of 0.
constexpr std::uint8_t kept_at_most(std::uint8_t capacity, std::size_t room) {
    const std::size_t usable = capacity < room ? capacity : room;
    return usable > 0 ? static_cast<std::uint8_t>(usable - 1) : 0;
}

// How the line stands.
enum class line_end : std::uint8_t {
    none,          // it goes on: feed the next bytes
    lf,            // an LF ended it
    cr,            // a CR ended it, and the byte after it was seen: an LF
                   // taken with it, or another byte left for the next line
    cr_open,       // a CR ended it as the last byte given: the next byte,
                   // where it can be looked at, is fed to take, which takes
                   // it only if it is the LF
    end_of_input,  // finish came with no line end
};

// Where the echo goes. It cannot fail here: a sink whose output fails ends
// the run itself.
using echo_sink = void (*)(const char* bytes, std::size_t size);

class redirected_line {
public:
    // text has room for max_kept bytes. With sink null there is no echo
    // (a terminal or a console in its own line mode has shown the line).
    // With width or letter given (one of them, the other null), the echo is
    // for a terminal or a console: UTF-8 characters of the columns width
    // gives, or the bytes of a code page whose letters letter tells. With
    // neither, the echo is DOS's bytes.
    redirected_line(std::uint8_t* text, std::uint8_t max_kept, echo_sink sink,
                    character_width width = nullptr, code_page_letter letter = nullptr) noexcept;

    // Feeds the bytes, in order, up to the line's end; gives how many of
    // them belong to the line. Bytes after the end are not taken: they are
    // the next reader's.
    std::size_t take(const std::uint8_t* bytes, std::size_t size) noexcept;
    line_end end() const noexcept { return end_; }
    // No more bytes come for the line (the end of input, a line end whose
    // next byte is not to be looked at): what the echo holds shows, then
    // the CR. Gives the number of bytes kept.
    std::uint8_t finish() noexcept;
    std::uint8_t count() const noexcept { return kept_; }

private:
    enum class echo_kind : std::uint8_t { none, dos, visible };

    void echo(const char* bytes, std::size_t size) const noexcept;
    void echo(const key_answer& answer) const noexcept;

    std::uint8_t* text_;
    std::uint8_t max_kept_;
    echo_sink sink_;
    echo_kind kind_;
    std::uint8_t kept_ = 0;
    line_end end_ = line_end::none;
    line_echo shown_;
};
