// SPDX-License-Identifier: MIT
// Day numbers within the year, the leap rule, and the age at the next
// birthday with the days left until it: pure functions of their arguments.
// Every quantity is a 16-bit word and wraps modulo 65536; the two
// comparisons that decide anything are signed.
#pragma once

#include <cstdint>

struct calendar_date {
    std::uint16_t year;   // in full, e.g. 2024
    std::uint16_t month;
    std::uint16_t day;
};

struct birthday_result_record {
    std::uint16_t age;        // the age turned at the next birthday
    std::uint16_t days_left;  // 0 when the birthday is today
};

// January to December of a common year.
inline constexpr std::uint8_t month_lengths[12] = {31, 28, 31, 30, 31, 30,
                                                   31, 31, 30, 31, 30, 31};

// The months the calendar knows: those of month_lengths.
constexpr bool is_calendar_month(std::uint16_t month) { return month >= 1 && month <= 12; }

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

// The age at the next birthday and the days left until it, for today and a
// birth date. Precondition: the birth month is 1 to 12 (is_calendar_month);
// the day is taken as it is. today is a real calendar date. A birth year
// after today's is not refused here: the age is then the 16-bit difference
// of the years. A birthday on 29 February is taken on day number 60 of every
// year: 29 February in a leap year, 1 March in a common one.
constexpr birthday_result_record compute_next_birthday(calendar_date today, calendar_date birth) {
    auto age = static_cast<std::uint16_t>(today.year - birth.year);
    std::uint16_t t = day_of_year(today.month, today.day);
    std::uint16_t b = day_of_year(birth.month, birth.day);

    // Both day numbers in the current year's calendar.
    if (is_leap_year(today.year) != 0) {
        t = leap_shift(t, today.day);
        b = leap_shift(b, birth.day);
    }

    auto days_left = static_cast<std::uint16_t>(b - t);
    if (static_cast<std::int16_t>(days_left) < 0) {
        // This year's birthday has passed: the rest of this year, then the
        // birthday's day number in next year's calendar.
        days_left = static_cast<std::uint16_t>(days_left + 365);
        const bool past = lies_past_leap_day(b, birth.day);
        const auto next_year = static_cast<std::uint16_t>(today.year + 1);
        if ((past && is_leap_year(next_year) != 0) || (!past && is_leap_year(today.year) != 0)) {
            ++days_left;
        }
        ++age;
    }
    return birthday_result_record{age, days_left};
}
