// Day numbers within the year, the leap rule, and the age at the next
// birthday with the days left until it. Every quantity is a 16-bit word and
// wraps modulo 65536; the two comparisons that decide anything are signed.
#pragma once

#include <cstdint>

#include "dialogue/run_frame.hpp"

struct today_record {
    std::uint16_t year;   // in full
    std::uint16_t month;  // 1 to 12
    std::uint16_t day;    // 1 to 31
};

struct birthday_result_record {
    std::uint16_t age;        // the age turned at the next birthday
    std::uint16_t days_left;  // 0 when the birthday is today
};

extern today_record today;
extern birthday_result_record birthday_result;

// January to December of a common year.
inline constexpr std::uint8_t month_lengths[12] = {31, 28, 31, 30, 31, 30,
                                                   31, 31, 30, 31, 30, 31};

inline constexpr auto msg_year_error = make_fixed_text("Errore: l'anno di nascita e' nel futuro$");

// 1 for every year divisible by 4, century years included, else 0. This is
// the program's calendar on purpose: it is right from 1901 to 2099.
constexpr std::uint16_t is_leap_year(std::uint16_t year) { return (year & 3U) == 0 ? 1 : 0; }

// The day number of a date within a common year: the days of the months
// before month, plus day. month must be 1 to 12; day is taken as it is, so
// 0 March is 59 and 45 January is 45.
constexpr std::uint16_t day_of_year(std::uint16_t month, std::uint16_t day) {
    std::uint16_t number = day;
    for (std::uint16_t m = 1; m < month; ++m) {
        number = static_cast<std::uint16_t>(number + month_lengths[m - 1]);
    }
    return number;
}

// True when the date lies after 29 February: day number above 60, or 60
// (1 March in a common year's count) with a day other than 29.
constexpr bool lies_past_leap_day(std::uint16_t day_number, std::uint16_t day) {
    const auto signed_number = static_cast<std::int16_t>(day_number);
    return signed_number > 60 || (signed_number == 60 && day != 29);
}

// In a leap year, a date past the leap day is one day further on.
constexpr std::uint16_t leap_shift(std::uint16_t day_number, std::uint16_t day) {
    return lies_past_leap_day(day_number, day) ? static_cast<std::uint16_t>(day_number + 1)
                                               : day_number;
}

// Reads today's date and fills birthday_result from birth_date, whose month
// must be 1 to 12. A birth year after today's ends the run with a message
// and status 255.
void compute_next_birthday();
