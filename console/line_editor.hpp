// SPDX-License-Identifier: MIT
// The DOS line editor's keys as a state machine, apart from any terminal:
// the platform feeds it the bytes it reads, one at a time, and writes the
// echo each answer carries. termios on Linux and the console on Windows
// only get the bytes in and the echo out.
//
// Pure and portable: no system header, no locale, no heap, no exceptions.
// The one thing it cannot know, the number of columns a character takes on
// the screen, comes from the platform as a function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/visible_form.hpp"

// One line being typed, as the DOS buffered input takes it:
//  - at most max_kept bytes are stored; a character that does not fit is
//    refused whole with BEL, neither echoed nor stored;
//  - Backspace (8), DEL (127) and the Left arrow erase the last character,
//    on the screen by as many columns as it took, and in text; a character
//    of no columns (a combining mark) is erased with the one before it;
//  - CR (13), LF (10), Ctrl-D (4) or the end of input end the line, echoed
//    as a CR alone;
//  - the escape sequence of a key (CSI "ESC [" and SS3 "ESC O", with
//    parameters and modifiers, and the Linux console's "ESC [ [" F1 to F5)
//    is one key, never stored nor echoed; all but Left are ignored;
//  - a lone ESC, an escape sequence cut short by a byte that cannot belong
//    to it, or one not finished when no_more_bytes() is called, is stored as
//    typed;
//  - control characters are stored and shown as ^X (2 columns);
//  - a well-formed UTF-8 sequence is one character;
//  - every character shows by visible_form above: a C1 control, as a byte
//    or as a UTF-8 character, as M-^X, other bytes 0x80 to 0xBF outside a
//    sequence as M-X, so that a terminal never reads one as a control.
class line_editor {
public:
    // text has room for max_kept bytes; width must not be null. constexpr,
    // so that an editor can be a static with no code run to make it (the web
    // page keeps one between the calls it makes with each key).
    constexpr line_editor(std::uint8_t* text, std::uint8_t max_kept, character_width width) noexcept
        : text_(text), max_kept_(max_kept), width_(width) {}
    // Keys in a code page of one byte per character instead of UTF-8: each
    // byte is a character; one 0x80 to 0xFF shows as it is when letter says
    // it is a letter, and as M-^X, M-^? or M-X (3 or 4 columns) when not, so
    // that no C1 control reaches a terminal. letter must not be null.
    constexpr line_editor(std::uint8_t* text, std::uint8_t max_kept,
                          code_page_letter letter) noexcept
        : text_(text), max_kept_(max_kept), letter_(letter) {}
    // One of the two, the other null.
    constexpr line_editor(std::uint8_t* text, std::uint8_t max_kept, character_width width,
                          code_page_letter letter) noexcept
        : text_(text), max_kept_(max_kept), width_(width), letter_(letter) {}

    // One byte read from the keyboard.
    key_answer feed(std::uint8_t byte) noexcept;
    // No byte came within a short time while waiting() was true: what is
    // held is typed text, not a key (a lone ESC shows as ^[).
    key_answer no_more_bytes() noexcept;
    // The input ended (or could not be read): the line ends with what it has.
    key_answer end_of_input() noexcept;

    // True while bytes are held for a key or a character not yet complete:
    // the platform then waits only a short time for the next byte (a
    // terminal sends a key's sequence in one write) and calls
    // no_more_bytes() when none comes.
    bool waiting() const noexcept { return held_count_ > 0; }
    // True once the line has ended; further bytes are ignored.
    bool finished() const noexcept { return finished_; }
    // The number of bytes stored in text.
    std::uint8_t count() const noexcept { return kept_; }

    // The echo of every stored character, as it was shown, to draw the line
    // again (after the program was stopped and resumed). Writes whole
    // characters only, as many as fit in room; returns the bytes written.
    // Room for 4 * max_kept bytes always holds the whole line.
    std::size_t draw_line(char* out, std::size_t room) const noexcept;

private:
    enum class state : std::uint8_t { text, escape, csi, csi_intermediate, linux_function, ss3, utf8 };
    static constexpr std::uint8_t held_room = 16;

    void handle(std::uint8_t byte, key_answer& answer) noexcept;
    void handle_held_sequence(std::uint8_t byte, key_answer& answer) noexcept;
    void hold(std::uint8_t byte) noexcept;
    void release_held(key_answer& answer) noexcept;
    void store_single(std::uint8_t byte, key_answer& answer) noexcept;
    void store(const std::uint8_t* bytes, std::uint8_t size, key_answer& answer) noexcept;
    void erase_last(key_answer& answer) noexcept;
    void end_line(key_answer& answer) noexcept;

    std::uint8_t* text_;
    std::uint8_t max_kept_;
    character_width width_ = nullptr;
    code_page_letter letter_ = nullptr;  // set for a code page, not UTF-8
    std::uint8_t kept_ = 0;
    // For the first byte of each stored character, its size in bytes (low
    // 3 bits) and its columns (above); 0 for the bytes that follow it.
    std::uint8_t shape_[255] = {};
    state state_ = state::text;
    std::uint8_t held_[held_room] = {};
    std::uint8_t held_count_ = 0;
    std::uint8_t utf8_size_ = 0;  // the size the held UTF-8 sequence will have
    bool refusing_ = false;       // swallowing the rest of a refused character
    bool finished_ = false;
};

// The echo of a line whose bytes are kept and taken back by other rules
// than the editor's: redirected input, shown on a terminal. Each byte kept
// and each byte taken back answers with what the screen needs, by
// visible_form, so a control byte in a date file shows as ^[ and is taken
// off the screen whole.
//  - a UTF-8 character shows once it is complete; the bytes of a sequence
//    that breaks off show one by one;
//  - a byte taken back that showed as part of a character takes the whole
//    character off the screen; a character of no columns (a combining
//    mark) takes the one before it off with it, and that one shows again; the bytes of it still kept (a sequence cut
//    short) show when a byte that cannot go on with them comes, or at the
//    end of the line; so the screen always shows what the echo of the
//    bytes kept, fed without a BS, would show;
//  - the answers' actions: store (something shown), erase, pending (held,
//    nothing shown yet), ignore (nothing to show).
class line_echo {
public:
    // width must not be null.
    explicit line_echo(character_width width) noexcept;
    // The bytes of a code page, one character each, shown as line_editor
    // shows them; letter must not be null.
    explicit line_echo(code_page_letter letter) noexcept;
    // One of the two, the other null.
    line_echo(character_width width, code_page_letter letter) noexcept;

    // A byte kept at the end of the line (the 256th and later are ignored).
    key_answer keep(std::uint8_t byte) noexcept;
    // The last byte kept is taken back.
    key_answer take_back() noexcept;
    // The line has ended: what is held shows. The line end itself is the
    // caller's to echo.
    key_answer finish() noexcept;
    // A take-back may have to show again more than one answer holds (a
    // character and the marks of no columns on it, taken off the screen
    // together): until settled(), show_more() gives the rest.
    bool settled() const noexcept;
    key_answer show_more() noexcept;

private:
    std::uint8_t next_size() const noexcept;
    void settle(key_answer& answer) noexcept;
    void show(std::uint8_t size, key_answer& answer) noexcept;
    void unshow(std::uint8_t start, key_answer& answer) noexcept;

    character_width width_ = nullptr;
    code_page_letter letter_ = nullptr;  // set for a code page, not UTF-8
    std::uint8_t count_ = 0;  // bytes kept
    std::uint8_t shown_ = 0;  // of them, those on the screen; the rest are held
    // Each written before it is read: count_ and shown_ tell how far.
    std::uint8_t bytes_[255];
    // As line_editor's: size and columns for the first byte of each
    // character shown, 0 for the bytes that follow it.
    std::uint8_t shape_[255];
};
