// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "date_entry/date_line.hpp"

namespace {

// A line as the dialogue hands it over: the characters, then the '$'
// written over the carriage return.
struct typed_line {
    // Room for fifteen characters and the '$' after them.
    std::uint8_t text[16]{};
    std::uint8_t count = 0;

    // The line must have at most 15 characters: nothing here checks it, and a longer one would put
    // the copy or the '$' past the end of text. The '$' is not counted, so "" gives count 0 with
    // '$' in text[0].
    explicit typed_line(const std::string& line) {
        count = static_cast<std::uint8_t>(line.size());
        std::memcpy(text, line.data(), line.size());
        text[count] = '$';
    }
};

struct line_case {
    const char* line;
    // An int, so that -1 stays apart from all byte values, 0 to 255.
    int refused_code;  // -1 when the line passes the check
    // Compared only for accepted lines; a refused row leaves them at 0.
    std::uint16_t day, month, year;
};

// The last three numbers of a line are its day, month and year, and missing ones at the front are
// 0: "3/1990" gives 0, 3, 1990. A run of separators counts as one. Numbers wrap at 16 bits: 99999
// - 65536 = 34463. With several bad characters the first is reported, 'a' for "1a.b".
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
    {"1/2/65536", -1, 1, 2, 0},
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
        const typed_line line{c.line};
        const line_verdict verdict = check_date_line(line.text, line.count);
        if (c.refused_code >= 0) {
            EXPECT_FALSE(verdict.accepted);
            EXPECT_EQ(verdict.refused_code, c.refused_code);
        } else {
            EXPECT_TRUE(verdict.accepted);
            // Fields are parsed only from a line that passed the check.
            const birth_date_record date = parse_date_fields(line.text, line.count);
            EXPECT_EQ(date.day, c.day);
            EXPECT_EQ(date.month, c.month);
            EXPECT_EQ(date.year, c.year);
        }
    }
}

TEST(DateLine, NulIsRefusedWithCodeZero) {
    // The explicit length keeps the NUL and what follows; without it the string would end at
    // "1/1", which has no refused character.
    const typed_line line{std::string("1/1\0/1990", 9)};
    const line_verdict verdict = check_date_line(line.text, line.count);
    EXPECT_FALSE(verdict.accepted);
    EXPECT_EQ(verdict.refused_code, 0);
}

TEST(DateLine, EveryByteAsTheOnlyCharacter) {
    const std::string accepted = "0123456789/*() x=:-";
    for (int code = 0; code < 256; ++code) {
        const typed_line line{std::string(1, static_cast<char>(code))};
        const line_verdict verdict = check_date_line(line.text, line.count);
        // find also searches for code 0 as a plain character and does not match the string's
        // terminator, so NUL counts as refused.
        const bool in_alphabet = accepted.find(static_cast<char>(code)) != std::string::npos;
        EXPECT_EQ(verdict.accepted, in_alphabet) << "byte " << code;
        if (!in_alphabet) {
            // Bytes from 0x80 up must come back as 128 to 255, not sign-extended.
            EXPECT_EQ(verdict.refused_code, code);
        }
    }
}

// The headline cases hold at compile time too.
constexpr std::uint8_t answer_line[] = {'1', '5', '/', '0', '6', '/', '1', '9', '9', '0', '$'};
constexpr std::uint8_t full_stop_line[] = {'1', '5', '.', '0', '6', '$'};
// With count 0 the code reported is the '$' itself, 36 in ASCII.
constexpr std::uint8_t empty_line[] = {'$'};
static_assert(check_date_line(answer_line, 10).accepted);
static_assert(parse_date_fields(answer_line, 10).year == 1990);
static_assert(parse_date_fields(answer_line, 10).month == 6);
static_assert(parse_date_fields(answer_line, 10).day == 15);
static_assert(check_date_line(full_stop_line, 5).refused_code == '.');
static_assert(!check_date_line(empty_line, 0).accepted && check_date_line(empty_line, 0).refused_code == 36);

}  // namespace
