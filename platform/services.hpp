// SPDX-License-Identifier: MIT
// The four operating-system services the program stands on, as the rest of
// the program sees them. Each target links exactly one implementation:
// platform/posix for Linux, platform/dos for real-mode MS-DOS, and a test
// double under tests/.
#pragma once

#include <cstdint>

// The record that buffered_keyboard_input fills, laid out byte for byte as
// the DOS service expects it: room for capacity - 1 characters plus the
// carriage return that ends them.
struct line_buffer_record {
    std::uint8_t capacity;
    std::uint8_t count;
    std::uint8_t text[16];
};

struct system_date {
    std::uint16_t year;  // in full, e.g. 2024
    std::uint8_t month;  // 1 to 12
    std::uint8_t day;    // 1 to 31
};

// Writes the characters of text up to, not including, the first '$'.
void display_string(const char* text);

// Reads one line, echoing it, into buffer.text: at most capacity - 1
// characters, their number in buffer.count and a carriage return (13) right
// after the last of them. buffer.capacity must be set by the caller.
void buffered_keyboard_input(line_buffer_record& buffer);

// Today's date, always a valid calendar date.
system_date get_system_date();

// Ends the process at once with code as its exit status.
[[noreturn]] void terminate_with_return_code(std::uint8_t code);
