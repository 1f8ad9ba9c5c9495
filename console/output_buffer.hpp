// SPDX-License-Identifier: MIT
// The run's output, gathered so that a run costs two or three writes and
// not one per text: each platform keeps one, and writes it out before
// input is read and before the process ends. Pure: the writing is the
// platform's, handed in as write.
#pragma once

#include <cstddef>

// The size of a text that ends in '$', as DOS's display call takes it.
constexpr std::size_t dollar_text_size(const char* text) {
    std::size_t size = 0;
    while (text[size] != '$') {
        ++size;
    }
    return size;
}

// Where the bytes go when the buffer is written out: the platform's
// writing, whose failure ends the run.
using output_writer = void (*)(const char* bytes, std::size_t size);

// The writer is a template argument, not a member: so a buffer holds only
// zeroes until it is used, and takes no room in the program's file.
template <output_writer write>
class output_buffer {
public:
    // Adds the bytes; whenever the buffer is full, what it holds is written
    // first and the buffer starts again empty.
    void put(const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            put_byte(bytes[i]);
        }
    }

    // A text that ends in '$', without the '$'; in one pass, as a run is
    // mostly its texts.
    void put_text(const char* text) {
        for (; *text != '$'; ++text) {
            put_byte(*text);
        }
    }

    // Writes what it holds, if anything, and starts again empty.
    void flush() {
        if (used_ > 0) {
            write(bytes_, used_);
            used_ = 0;
        }
    }

    // What it holds: the bytes not yet written, and how many. A reader that
    // writes them itself empties the buffer by setting the count to 0.
    const char* bytes() const { return bytes_; }
    std::size_t& used() { return used_; }

    // True when what it holds ends within a line: a rejection's message
    // ends with no line break, as DOS's command interpreter starts its
    // prompt on a fresh line by itself.
    bool ends_within_line() const { return used_ > 0 && bytes_[used_ - 1] != '\n'; }

private:
    void put_byte(char byte) {
        if (used_ == sizeof bytes_) {
            flush();
        }
        bytes_[used_++] = byte;
    }

    // More than a whole run ever prints; a fuller buffer is written early.
    char bytes_[512];
    std::size_t used_;
};
