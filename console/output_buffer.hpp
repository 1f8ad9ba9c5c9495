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

struct output_buffer {
    // More than a whole run ever prints; a fuller buffer is written early.
    char bytes[512];
    std::size_t used;

    // Adds the bytes; whenever the buffer is full, what it holds is given
    // to write(bytes, used) first and the buffer starts again empty.
    template <typename Write>
    void put(const char* from, std::size_t size, Write write) {
        for (std::size_t i = 0; i < size; ++i) {
            if (used == sizeof bytes) {
                write(bytes, used);
                used = 0;
            }
            bytes[used++] = from[i];
        }
    }

    // True when what it holds ends within a line: a rejection's message
    // ends with no line break, as DOS's command interpreter starts its
    // prompt on a fresh line by itself.
    bool ends_within_line() const { return used > 0 && bytes[used - 1] != '\n'; }
};
