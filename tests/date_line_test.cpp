#include <gtest/gtest.h>

#include "date_entry/date_line.hpp"
#include "tests/fake_services.hpp"

namespace {

constexpr system_date some_day{2024, 3, 1};

struct line_case {
    const char* line;
    int failing_code;  // -1 when the line passes the check
    std::uint16_t day, month, year;
};

const line_case line_cases[] = {
    {"15/06/1990", -1, 15, 6, 1990},
    {"15x6x1990", -1, 15, 6, 1990},
    {"15 6 1990", -1, 15, 6, 1990},
    {"15:06-1990", -1, 15, 6, 1990},
    {"-15--06--1990-", -1, 15, 6, 1990},
    {"15*06=1990", -1, 15, 6, 1990},
    {"(15)(06)(1990)", -1, 15, 6, 1990},
    {"1990", -1, 0, 0, 1990},
    {"3/1990", -1, 0, 3, 1990},
    {"05/03/0077", -1, 5, 3, 77},
    {"1/2/77", -1, 1, 2, 77},
    {"1/2/99999", -1, 1, 2, 34463},
    {"1/2/3/4/5", -1, 3, 4, 5},
    {"1/2/3/4/5/6/7/8", -1, 6, 7, 8},
    {"///", -1, 0, 0, 0},
    {"000000000000001", -1, 0, 0, 1},
    {"15.06.1990", '.', 0, 0, 0},
    {"1a/02/1990", 'a', 0, 0, 0},
    {"15X06X1990", 'X', 0, 0, 0},
    {"15\t06\t1990", '\t', 0, 0, 0},
    {"1a.b", 'a', 0, 0, 0},
    {"", '$', 0, 0, 0},
    {"15/06/1990$", '$', 0, 0, 0},
    {"15/06/\x80", 0x80, 0, 0, 0},
    {"\xff", 0xff, 0, 0, 0},
};

TEST(DateLine, TableOfLines) {
    for (const line_case& c : line_cases) {
        SCOPED_TRACE(c.line);
        const scripted_run run = run_scripted(c.line, some_day);
        ASSERT_EQ(run.terminations, 1);
        const std::string shown_error =
            std::string("Errore di formato: i separatori ammessi sono ") + "/*() x=:-";
        const bool failed = run.output.size() >= shown_error.size() &&
                            run.output.compare(run.output.size() - shown_error.size(),
                                               shown_error.size(), shown_error) == 0;
        if (c.failing_code >= 0) {
            EXPECT_TRUE(failed) << run.output;
            EXPECT_EQ(run.exit_status, c.failing_code);
            EXPECT_EQ(run.calls.find('S'), std::string::npos) << "the clock was read";
        } else {
            EXPECT_FALSE(failed) << run.output;
            EXPECT_EQ(birth_date.day, c.day);
            EXPECT_EQ(birth_date.month, c.month);
            EXPECT_EQ(birth_date.year, c.year);
        }
    }
}

TEST(DateLine, EveryByteAsTheOnlyCharacter) {
    const std::string accepted = "0123456789/*() x=:-";
    for (int code = 0; code < 256; ++code) {
        const std::string line(1, static_cast<char>(code));
        const scripted_run run = run_scripted(line, some_day);
        if (accepted.find(static_cast<char>(code)) == std::string::npos) {
            EXPECT_EQ(run.exit_status, code) << "byte " << code;
        } else {
            // A lone digit is a year with no month; a lone separator has no
            // month either: both are refused by the month check, not here.
            EXPECT_EQ(run.exit_status, 255) << "byte " << code;
        }
    }
}

}  // namespace
