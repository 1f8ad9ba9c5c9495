// The check of the typed line and its split into day, month and year.
#pragma once

#include <cstdint>

#include "dialogue/run_frame.hpp"
#include "platform/services.hpp"

// Numbered by digit group from the right end of the line: the last group is
// the year, the one before it the month, the one before that the day. A
// field the line does not supply stays 0.
struct birth_date_record {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day;
};

struct parse_state_record {
    std::uint8_t in_number;      // 1 while the scan is inside a digit group
    std::uint16_t place_value;   // weight of the next digit, wrapping
    std::uint16_t group_count;   // digit groups begun so far, from the right
    std::uint16_t group_value;   // value of the group being read, wrapping
};

extern birth_date_record birth_date;
extern parse_state_record parse_state;

// The accepted separators, '$'-terminated so that the error prints them as
// they stand; the '$' is not one of them.
inline constexpr auto separator_set = make_fixed_text("/*() x=:-$");
inline constexpr auto msg_format_error =
    make_fixed_text("Errore di formato: i separatori ammessi sono $");
inline constexpr auto msg_month_error =
    make_fixed_text("Errore: il mese deve essere compreso tra 1 e 12$");

// Returns only when every character of the line is a digit or a separator;
// otherwise prints the format error and ends the run with the code of the
// first character that is neither.
void check_date_line(const line_buffer_record& line);

// Fills birth_date from a line that passed check_date_line. Nothing here
// tests a range.
void parse_date_fields(const line_buffer_record& line);

// Ends the run with a message and status 255 unless the birth month is 1 to
// 12: the calendar only knows those twelve.
void check_birth_month();
