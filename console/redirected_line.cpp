// SPDX-License-Identifier: MIT
// A line of redirected input, taken and echoed as DOS takes it.

#include "console/redirected_line.hpp"

#include "console/unchecked_call.hpp"

namespace {

// Takes one line out of fed bytes: kept characters go into the caller's buffer and their echo to
// the sink. take may be called many times, since the count, the line's end and the pending echo
// live in the object between calls; finish then closes the line and sends the last of the echo.
constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_line_feed = 10;
constexpr std::uint8_t key_carriage_return = 13;

}  // namespace

// A null sink decides first: the echo is then off even when width or letter is given.
redirected_line::redirected_line(std::uint8_t* text, std::uint8_t max_kept, echo_sink sink,
                                 character_width width, code_page_letter letter) noexcept
    : text_(text), max_kept_(max_kept), sink_(sink),
      kind_(sink == nullptr                               ? echo_kind::none
            : width == nullptr && letter == nullptr ? echo_kind::dos
                                                          : echo_kind::visible),
      shown_(width, letter) {}

std::size_t redirected_line::take(const std::uint8_t* bytes, std::size_t size) noexcept {
    std::size_t used = 0;
    for (; used < size && end_ == line_end::none; ++used) {
        const std::uint8_t byte = bytes[used];
        if (byte == key_line_feed) {
            end_ = line_end::lf;
        } else if (byte == key_carriage_return) {
            end_ = line_end::cr_open;
        } else if (byte == key_backspace) {
            if (kept_ > 0) {
                --kept_;
                if (kind_ == echo_kind::visible) {
                    echo(shown_.take_back());
                    // One answer's echo has limited room, so the rest is fetched until the echo
                    // reports itself settled.
                    while (!shown_.settled()) {
                        echo(shown_.show_more());
                    }
                } else {
                    echo("\b \b", 3);
                }
            }
        } else if (kept_ < max_kept_) {
            // A byte past max_kept_ is neither stored nor echoed, so the screen and text_ stay in
            // step.
            text_[kept_++] = byte;
            if (kind_ == echo_kind::visible) {
                echo(shown_.keep(byte));
            } else {
                echo(reinterpret_cast<const char*>(&byte), 1);
            }
        }
    }
    // A later call after an open CR skips the loop and comes here with used at 0: fed LF it
    // returns 1, fed '5' it returns 0, and either way the end becomes cr.
    if (end_ == line_end::cr_open && used < size) {
        end_ = line_end::cr;
        if (bytes[used] == key_line_feed) {
            ++used;
        }
    }
    return used;
}

std::uint8_t redirected_line::finish() noexcept {
    if (end_ == line_end::none) {
        end_ = line_end::end_of_input;
    }
    if (kind_ == echo_kind::visible) {
        // Must come before the CR, or held bytes would show after the line's end.
        echo(shown_.finish());
    }
    echo("\r", 1);
    return kept_;
}

COMPLEANNO_UNCHECKED_CALL void redirected_line::echo(const char* bytes, std::size_t size) const noexcept {
    // With no echo sink_ is null, so this test also keeps it from being called.
    if (kind_ != echo_kind::none && size > 0) {
        sink_(bytes, size);
    }
}

void redirected_line::echo(const key_answer& answer) const noexcept {
    echo(answer.echo, answer.echo_size);
}
