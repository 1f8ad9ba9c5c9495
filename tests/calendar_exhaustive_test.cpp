// SPDX-License-Identifier: MIT
// compute_next_birthday for every today from 1 January 1980 to 31 December
// 2099 and every birthday of the calendar, against a second method that
// counts days with std::chrono. The program's leap rule counts 2100 as a
// leap year, so it is one day ahead for every birthday it reaches on or
// after 1 March 2100; a 29 February birthday is taken on day 60 either way
// and agrees. Every other pair must agree exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "calendar/next_birthday.hpp"

namespace chr = std::chrono;

namespace {

constexpr int birth_year = 1970;

// The birthday (month, day) taken in year: 29 February falls on 1 March in
// a common year.
chr::sys_days occurrence(int year, unsigned month, unsigned day) {
    const chr::year y{year};
    if (month == 2 && day == 29 && !y.is_leap()) {
        return chr::sys_days{y / chr::March / 1};
    }
    return chr::sys_days{y / chr::month{month} / chr::day{day}};
}

struct birthday {
    unsigned month, day;
};

std::vector<birthday> every_birthday() {
    std::vector<birthday> all;
    for (unsigned m = 1; m <= 12; ++m) {
        // 2000 is a leap year: its calendar holds every birthday there is.
        const unsigned last = static_cast<unsigned>(
            (chr::year{2000} / chr::month{m} / chr::last).day());
        for (unsigned d = 1; d <= last; ++d) {
            all.push_back({m, d});
        }
    }
    return all;
}

TEST(NextBirthdayExhaustive, AgreesWithChronoExceptPastFebruary2100) {
    const std::vector<birthday> birthdays = every_birthday();
    ASSERT_EQ(birthdays.size(), 366U);
    const chr::sys_days first{chr::year{1980} / chr::January / 1};
    const chr::sys_days last{chr::year{2099} / chr::December / 31};
    const chr::sys_days leap_rule_parts{chr::year{2100} / chr::March / 1};

    // Every birthday's occurrence in each year the loop can reach, worked
    // out once: 1980 to 2100.
    std::vector<chr::sys_days> occurrences;
    for (int y = 1980; y <= 2100; ++y) {
        for (const birthday& b : birthdays) {
            occurrences.push_back(occurrence(y, b.month, b.day));
        }
    }

    long pairs = 0;
    long one_day_ahead = 0;
    int failures = 0;
    for (chr::sys_days now = first; now <= last; now += chr::days{1}) {
        const chr::year_month_day ymd{now};
        const int year = static_cast<int>(ymd.year());
        const calendar_date today{static_cast<std::uint16_t>(year),
                                  static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month())),
                                  static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day()))};
        const std::size_t this_year = static_cast<std::size_t>(year - 1980) * birthdays.size();
        for (std::size_t i = 0; i < birthdays.size(); ++i) {
            const birthday& b = birthdays[i];
            // This year's birthday, or next year's once it has passed.
            const bool passed = occurrences[this_year + i] < now;
            const chr::sys_days next =
                occurrences[this_year + (passed ? birthdays.size() : 0) + i];
            const long expected_days = (next - now).count();
            const int expected_age = year + (passed ? 1 : 0) - birth_year;
            const bool ahead = next >= leap_rule_parts && !(b.month == 2 && b.day == 29);

            const birthday_result_record birthday_result = compute_next_birthday(
                today, calendar_date{birth_year, static_cast<std::uint16_t>(b.month),
                                     static_cast<std::uint16_t>(b.day)});
            ++pairs;
            if (ahead) {
                ++one_day_ahead;
            }
            if (birthday_result.days_left != expected_days + (ahead ? 1 : 0) ||
                birthday_result.age != expected_age) {
                ADD_FAILURE() << "today " << year << "-" << today.month << "-"
                              << today.day << ", birthday " << b.day << "/"
                              << b.month << ": days " << birthday_result.days_left << ", age "
                              << birthday_result.age << "; chrono gives days " << expected_days
                              << (ahead ? " (+1 by the leap rule)" : "") << ", age " << expected_age;
                if (++failures == 20) {
                    return;
                }
            }
        }
    }
    EXPECT_EQ(pairs, 16041780);
    EXPECT_EQ(one_day_ahead, 46665);
}

}  // namespace
