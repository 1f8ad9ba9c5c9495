/*
 * Works out the age at the next birthday and the days left until it. The caller must have filled
 * birth_date first, with a month of 1 to 12, because day_of_year indexes its table by month. The
 * system date is kept in today, both dates become day numbers in this year's calendar, and their
 * wrapped difference decides whether the birthday falls this year or next. The outcome is left in
 * birthday_result.
 */
#include "calendar/next_birthday.hpp"

#include "date_entry/date_line.hpp"
#include "dialogue/run_frame.hpp"
#include "platform/services.hpp"

constinit today_record today{0, 0, 0};
constinit birthday_result_record birthday_result{0, 0};

static_assert(day_of_year(1, 1) == 1 && day_of_year(12, 31) == 365);
static_assert(day_of_year(2, 29) == 60 && day_of_year(3, 1) == 60 && day_of_year(3, 0) == 59);
static_assert(leap_shift(60, 29) == 60 && leap_shift(60, 1) == 61 && leap_shift(59, 28) == 59);

void compute_next_birthday() {
    const system_date now = get_system_date();
    today = today_record{now.year, now.month, now.day};

    if (birth_date.year > today.year) {
        print_text(msg_year_error);
        exit_status = 255;
        end_run();
    }

    std::uint16_t age = static_cast<std::uint16_t>(today.year - birth_date.year);
    std::uint16_t t = day_of_year(today.month, today.day);
    std::uint16_t b = day_of_year(birth_date.month, birth_date.day);

    // Both day numbers in the current year's calendar.
    if (is_leap_year(today.year) != 0) {
        t = leap_shift(t, today.day);
        b = leap_shift(b, birth_date.day);
    }

    auto days_left = static_cast<std::uint16_t>(b - t);
    // On 3 March 2023 with a birthday on 2 March, 61 - 62 wraps to 65535, read here as -1.
    if (static_cast<std::int16_t>(days_left) < 0) {
        // This year's birthday has passed: the rest of this year, then the
        // birthday's day number in next year's calendar.
        days_left = static_cast<std::uint16_t>(days_left + 365);
        const bool past = lies_past_leap_day(b, birth_date.day);
        const std::uint16_t next_year = static_cast<std::uint16_t>(today.year + 1);
        // Continuing that example, -1 + 365 gives 364, and leap 2024 adds one: 365.
        if ((past && is_leap_year(next_year) != 0) || (!past && is_leap_year(today.year) != 0)) {
            ++days_left;
        }
        ++age;
    }

    birthday_result = birthday_result_record{age, days_left};
}
