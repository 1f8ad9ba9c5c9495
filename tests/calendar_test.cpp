// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "calendar/next_birthday.hpp"
#include "dialogue/dialogue.hpp"

namespace {

struct birthday_case {
    calendar_date now;   // year, month, day
    calendar_date born;  // year, month, day
    std::uint16_t age;
    std::uint16_t days_left;
};

// Today and the birth date, each as year, month, day.
const birthday_case birthday_cases[] = {
    {{2024, 3, 1}, {1990, 6, 15}, 34, 106},
    {{2024, 7, 1}, {1990, 6, 15}, 35, 349},
    {{2024, 3, 1}, {1990, 3, 1}, 34, 0},
    {{2024, 3, 1}, {1990, 2, 1}, 35, 337},
    {{2024, 1, 20}, {1990, 1, 10}, 35, 356},
    {{2024, 12, 31}, {1990, 1, 1}, 35, 1},
    {{2024, 12, 1}, {1990, 3, 10}, 35, 99},
    {{2024, 1, 1}, {1990, 12, 31}, 34, 365},
    {{2023, 1, 1}, {1990, 12, 31}, 33, 364},
    {{2023, 2, 28}, {2000, 2, 29}, 23, 1},
    {{2023, 3, 1}, {2000, 2, 29}, 23, 0},
    {{2024, 2, 29}, {2000, 2, 29}, 24, 0},
    {{2024, 3, 1}, {2000, 2, 29}, 25, 365},
    {{2024, 3, 1}, {2024, 6, 15}, 0, 106},
    {{2023, 5, 17}, {1990, 3, 0}, 34, 287},
    // Past the birthday in a common year before a leap year: 1 March lies
    // one day further on next year.
    {{2023, 7, 1}, {1990, 3, 1}, 34, 244},
    // Born earlier this same year: the first birthday is next year.
    {{2024, 6, 15}, {2024, 3, 1}, 1, 259},
    // Day numbers are not range-checked: 45 January counts on.
    {{2024, 1, 1}, {1990, 1, 45}, 34, 44},
    // 2100 counts as a leap year, like every year divisible by 4.
    {{2100, 3, 1}, {2000, 3, 1}, 100, 0},
    {{2100, 2, 28}, {2000, 3, 1}, 100, 2},
    // A day number from 32,768 up is negative to the signed comparisons:
    // the birthday counts as passed, and not past the leap day.
    {{2024, 3, 1}, {2000, 1, 40000}, 25, 40305},
    // A birth year after today's is the calendar's to take as it comes:
    // the age is the 16-bit difference (the dialogue refuses such a year).
    {{2024, 3, 1}, {2025, 6, 15}, 65535, 106},
};

TEST(NextBirthday, TableOfTodayAndBirthDate) {
    for (const birthday_case& c : birthday_cases) {
        SCOPED_TRACE(std::to_string(c.born.day) + "/" + std::to_string(c.born.month) + "/" +
                     std::to_string(c.born.year) + " on " + std::to_string(c.now.day) + "." +
                     std::to_string(c.now.month) + "." + std::to_string(c.now.year));
        const birthday_result_record result = compute_next_birthday(c.now, c.born);
        EXPECT_EQ(result.age, c.age);
        EXPECT_EQ(result.days_left, c.days_left);
    }
}

// The worked example and the leap day, at compile time.
static_assert(compute_next_birthday({2024, 3, 1}, {1990, 6, 15}).age == 34);
static_assert(compute_next_birthday({2024, 3, 1}, {1990, 6, 15}).days_left == 106);
static_assert(compute_next_birthday({2023, 3, 1}, {2000, 2, 29}).days_left == 0);
static_assert(compute_next_birthday({2024, 3, 1}, {2000, 2, 29}).days_left == 365);
static_assert(day_of_year(1, 1) == 1 && day_of_year(12, 31) == 365);
static_assert(day_of_year(2, 29) == 60 && day_of_year(3, 1) == 60 && day_of_year(3, 0) == 59);
static_assert(leap_shift(60, 29) == 60 && leap_shift(60, 1) == 61 && leap_shift(59, 28) == 59);
static_assert(is_calendar_month(1) && is_calendar_month(12));
static_assert(!is_calendar_month(0) && !is_calendar_month(13));

TEST(NextBirthday, LeapRuleIsEveryFourthYear) {
    EXPECT_EQ(is_leap_year(2024), 1);
    EXPECT_EQ(is_leap_year(2000), 1);
    EXPECT_EQ(is_leap_year(1900), 1);
    EXPECT_EQ(is_leap_year(2100), 1);
    EXPECT_EQ(is_leap_year(2023), 0);
    EXPECT_EQ(is_leap_year(0), 1);
    EXPECT_EQ(is_leap_year(65535), 0);
}

TEST(NextBirthday, DayOfYearAndLeapShift) {
    struct {
        std::uint16_t month, day, number, shifted;
    } const cases[] = {
        {1, 1, 1, 1},     {1, 31, 31, 31},  {2, 28, 59, 59},  {2, 29, 60, 60},
        {3, 1, 60, 61},   {3, 0, 59, 59},   {1, 45, 45, 45},  {1, 60, 60, 61},
        {12, 31, 365, 366}, {1, 0, 0, 0},   {7, 4, 185, 186},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month));
        EXPECT_EQ(day_of_year(c.month, c.day), c.number);
        EXPECT_EQ(leap_shift(c.number, c.day), c.shifted);
    }
    // Signed comparison: a day number that wrapped past 32767 counts as
    // negative, so it is not past the leap day.
    EXPECT_EQ(leap_shift(40000, 1), 40000);
}

TEST(RenderDecimal, WritesDigitsOnlyAndCountsThem) {
    struct {
        std::uint16_t value;
        const char* digits;
    } const cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {106, "106"}, {65535, "65535"}, {10000, "10000"}};
    for (const auto& c : cases) {
        char slot[16];
        std::fill(std::begin(slot), std::end(slot), '#');
        const std::uint8_t n = render_decimal(c.value, slot);
        ASSERT_EQ(n, std::strlen(c.digits));
        EXPECT_EQ(std::string(slot, n), c.digits);
        // Nothing written past the digits.
        EXPECT_EQ(std::string(slot + n, 16 - n), std::string(16 - n, '#'));
    }
}

// Every 16-bit value, so that each digit count's first and last value (9
// and 10, 9999 and 10000, 65535) is among them.
TEST(RenderDecimal, EveryValueAsToStringWritesIt) {
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        char slot[16];
        std::fill(std::begin(slot), std::end(slot), '#');
        const std::uint8_t n = render_decimal(static_cast<std::uint16_t>(v), slot);
        const std::string expected = std::to_string(v);
        ASSERT_EQ(std::string(slot, n), expected) << v;
        ASSERT_EQ(std::string(slot + n, 16 - n), std::string(16 - n, '#')) << v;
    }
}

}  // namespace
