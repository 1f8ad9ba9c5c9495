// SPDX-License-Identifier: MIT
// The check of the typed line and its split into day, month and year: pure
// functions over the characters as typed, with no state of their own.
#pragma once

#include <cstdint>

// The accepted separators, in the order the format error lists them, with
// the '$' that ends them as a printed text: the dialogue shows this very
// array, so the list shown and the list checked are one. The '$' is not one
// of them.
inline constexpr char separator_set[] = {'/', '*', '(', ')', ' ', 'x', '=', ':', '-', '$'};

// The verdict on a line: accepted, or the code of the first character that
// is neither a digit nor a separator.
struct line_verdict {
    bool accepted;
    std::uint8_t refused_code;  // meaningful when not accepted
};

// Numbered by digit group from the right end of the line: the last group is
// the year, the one before it the month, the one before that the day. A
// field the line does not supply is 0.
struct birth_date_record {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day;
};

constexpr bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

constexpr bool is_separator(std::uint8_t c) {
    for (const char* s = separator_set; *s != '$'; ++s) {
        if (c == static_cast<std::uint8_t>(*s)) {
            return true;
        }
    }
    return false;
}

// text holds count characters and the '$' written after them. Position 0 is
// examined even on an empty line, where it holds that '$': so an empty line
// is refused with 36.
constexpr line_verdict check_date_line(const std::uint8_t* text, std::uint8_t count) {
    std::uint8_t position = 0;
    do {
        const std::uint8_t c = text[position];
        if (!is_digit(c) && !is_separator(c)) {
            return line_verdict{false, c};
        }
        ++position;
    } while (position < count);
    return line_verdict{true, 0};
}

// The date of a line that check_date_line accepted, read from the right.
// Nothing here tests a range: each group keeps its value modulo 65536, and
// a fourth and further group, counting from the right, is read and dropped.
constexpr birth_date_record parse_date_fields(const std::uint8_t* text, std::uint8_t count) {
    // The groups as they are met from the right: year, month, day.
    std::uint16_t group[3] = {0, 0, 0};
    bool in_number = false;         // while the scan is inside a digit group
    std::uint16_t place_value = 1;  // weight of the next digit, wrapping
    std::uint16_t group_count = 0;  // digit groups begun so far, from the right
    std::uint16_t group_value = 0;  // value of the group being read, wrapping
    // A group ends at a separator or, the leftmost one, at the start of the
    // line: position -1 stands for that end.
    for (int position = count - 1; position >= -1; --position) {
        const std::uint8_t c = position >= 0 ? text[position] : '$';
        if (is_digit(c)) {
            if (!in_number) {
                in_number = true;
                group_value = 0;
                place_value = 1;
                ++group_count;
            }
            group_value = static_cast<std::uint16_t>(group_value + (c & 0x0FU) * place_value);
            place_value = static_cast<std::uint16_t>(place_value * 10U);
        } else if (in_number) {
            in_number = false;
            if (group_count <= 3) {
                group[group_count - 1] = group_value;
            }
        }
    }
    return birth_date_record{group[0], group[1], group[2]};
}
