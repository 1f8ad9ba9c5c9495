// SPDX-License-Identifier: MIT
// The whole run in-process, driven by arbitrary bytes. The first four bytes
// choose today's date, the rest are the keystrokes, up to the first Enter
// (a carriage return). Each run must end with output of one of four shapes
// (answer, format error, month rejection, year rejection) and the exit
// status that goes with it. Which shape is due, and for an answer the exact
// age and days, is worked out here a second way, from the typed line and
// the date alone.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <climits>
#include <stdlib.h>
#include <unistd.h>

#include "tests/fake_services.hpp"

// The prompt the program writes. The test of the failure report builds
// this target expecting another, so that every input fails.
#ifndef FUZZ_EXPECTED_PROMPT
#define FUZZ_EXPECTED_PROMPT "Dammi la tua data di nascita (gg/mm/aaaa): "
#endif

namespace {

// The input of the run under way, for the report of a failure.
const std::uint8_t* input_data = nullptr;
std::size_t input_size = 0;

// A path as one word of sh: in single quotes, each quote closed, escaped
// and opened again.
std::string quoted(const char* path) {
    std::string word = "'";
    for (const char* c = path; *c != '\0'; ++c) {
        word += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    }
    return word + "'";
}

// Says what failed and the output in hex, writes the input to a file of
// its own in the current folder and prints the command that replays it
// (this program given the file), then aborts, as libFuzzer expects.
[[noreturn]] void fail(const char* what, const std::string& output) {
    std::fprintf(stderr, "fuzz_dialogue: %s\noutput: ", what);
    for (const char c : output) {
        std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    }
    std::fprintf(stderr, "\n");
    char name[] = "fuzz-failure-XXXXXX";
    const int file = mkstemp(name);
    std::size_t written = 0;
    while (file >= 0 && written < input_size) {
        const ssize_t n = write(file, input_data + written, input_size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    char path[PATH_MAX];
    char self[PATH_MAX];
    const ssize_t self_size = readlink("/proc/self/exe", self, sizeof self - 1);
    if (file < 0 || close(file) != 0 || written != input_size || realpath(name, path) == nullptr ||
        self_size <= 0) {
        std::fprintf(stderr, "fuzz_dialogue: the input could not be written to a file\n");
    } else {
        self[self_size] = '\0';
        std::fprintf(stderr, "fuzz_dialogue: the input is in %s\nreplay it with: %s %s\n", path,
                     quoted(self).c_str(), quoted(path).c_str());
    }
    std::abort();
}

bool gregorian_leap(unsigned year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

unsigned month_length(unsigned year, unsigned month) {
    static const unsigned lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && gregorian_leap(year) ? 29 : lengths[month - 1];
}

// Bytes 0-1 (little-endian) below 43830 count days from 1 January 1980, so
// every date of 1980 to 2099 can be had. Above, bytes 2-3 give any 16-bit
// year and the rest of bytes 0-1 a day of it: 1900, 2100, 0, 65535 and the
// like, each a real date of the Gregorian calendar.
system_date today_from(const std::uint8_t* data, std::size_t size) {
    const auto byte = [&](std::size_t i) -> unsigned { return i < size ? data[i] : 0U; };
    const unsigned n = byte(0) | byte(1) << 8;
    constexpr unsigned window_days = 43830;  // 1980-01-01 to 2099-12-31
    if (n < window_days) {
        namespace chr = std::chrono;
        const chr::year_month_day d{chr::sys_days{chr::year{1980} / 1 / 1} + chr::days{n}};
        return system_date{static_cast<std::uint16_t>(static_cast<int>(d.year())),
                           static_cast<std::uint8_t>(static_cast<unsigned>(d.month())),
                           static_cast<std::uint8_t>(static_cast<unsigned>(d.day()))};
    }
    const unsigned year = byte(2) | byte(3) << 8;
    unsigned index = (n - window_days) % (gregorian_leap(year) ? 366U : 365U);
    unsigned month = 1;
    while (index >= month_length(year, month)) {
        index -= month_length(year, month);
        ++month;
    }
    return system_date{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                       static_cast<std::uint8_t>(index + 1)};
}

bool in_alphabet(unsigned char c) {
    return (c >= '0' && c <= '9') || std::string("/*() x=:-").find(static_cast<char>(c)) != std::string::npos;
}

// The digit groups from the right, each modulo 65536: year, month, day.
struct fields {
    unsigned year = 0, month = 0, day = 0;
};

fields split(const std::string& line) {
    fields f;
    unsigned* const slots[3] = {&f.year, &f.month, &f.day};
    std::size_t group = 0;
    std::size_t end = line.size();
    while (end > 0) {
        while (end > 0 && !(line[end - 1] >= '0' && line[end - 1] <= '9')) {
            --end;
        }
        std::size_t begin = end;
        while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') {
            --begin;
        }
        if (begin < end && group < 3) {
            unsigned value = 0;
            for (std::size_t i = begin; i < end; ++i) {
                value = (value * 10 + static_cast<unsigned>(line[i] - '0')) % 65536;
            }
            *slots[group] = value;
        }
        if (begin < end) {
            ++group;
        }
        end = begin;
    }
    return f;
}

// A decimal number of one to five digits with no leading zero, at most
// 65535; -1 otherwise.
long number_in(const std::string& digits) {
    if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) {
        return -1;
    }
    long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : -1;
}

// The rule of the answer, stated on its own terms. Each date has a
// position in a year's calendar: the days of the months before its month,
// plus its day, in 16 bits; in a leap year (every fourth, centuries
// included) a date past 29 February is one further on. A date lies past 29
// February when its position, read as a signed 16-bit number, is above 60,
// or is 60 with a day other than 29 (60 with 29 is 29 February).
bool past_29_february(unsigned position, unsigned day) {
    const long signed_position = position >= 32768 ? static_cast<long>(position) - 65536 : position;
    return signed_position > 60 || (signed_position == 60 && day != 29);
}

unsigned position_in(bool leap_calendar, unsigned month, unsigned day) {
    unsigned position = day;
    for (unsigned m = 1; m < month; ++m) {
        position += month_length(2001, m);
    }
    position &= 0xFFFF;
    if (leap_calendar && past_29_february(position, day)) {
        position = (position + 1) & 0xFFFF;
    }
    return position;
}

struct expected_answer {
    long age, days;
};

// The birthday is still to come when its position in this year's calendar,
// less today's, is 0 or more as a signed 16-bit number: the age is the
// difference of the years, the days that difference of positions. Otherwise
// it has passed: one year more, and the days are what is left of this year
// (366 or 365 less today's position) plus the birthday's position in next
// year's calendar, where it lies past 29 February if it does in this one.
expected_answer next_birthday(const fields& born, const system_date& now) {
    const bool leap_now = now.year % 4 == 0;
    const bool leap_next = (now.year + 1) % 4 == 0;
    const unsigned today = position_in(leap_now, now.month, now.day);
    const unsigned birthday = position_in(leap_now, born.month, born.day);
    const unsigned ahead = (birthday - today) & 0xFFFF;
    if (ahead < 32768) {
        return {static_cast<long>((now.year - born.year) & 0xFFFF), static_cast<long>(ahead)};
    }
    unsigned next_position = position_in(false, born.month, born.day);
    if (leap_next && past_29_february(birthday, born.day)) {
        next_position = (next_position + 1) & 0xFFFF;
    }
    const unsigned year_length = leap_now ? 366 : 365;
    return {static_cast<long>((now.year - born.year + 1) & 0xFFFF),
            static_cast<long>((year_length - today + next_position) & 0xFFFF)};
}

const std::string format_error = "Errore di formato: i separatori ammessi sono /*() x=:-";
const std::string month_error = "Errore: il mese deve essere compreso tra 1 e 12";
const std::string year_error = "Errore: l'anno di nascita e' nel futuro";

void check_answer(const scripted_run& run, const std::string& rest, const fields& born,
                  const system_date& now) {
    const std::string head = "\r\nIl tuo prossimo compleanno (";
    const std::string mid = " anni) e' tra ";
    const std::string tail = " giorni: auguri!\r\n";
    const std::size_t mid_at = rest.find(mid);
    if (rest.compare(0, head.size(), head) != 0 || mid_at == std::string::npos ||
        rest.size() < mid_at + mid.size() + tail.size() ||
        rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0) {
        fail("an answer is due, and this is not one", run.output);
    }
    const long age = number_in(rest.substr(head.size(), mid_at - head.size()));
    const std::size_t days_at = mid_at + mid.size();
    const long days = number_in(rest.substr(days_at, rest.size() - tail.size() - days_at));
    if (age < 0 || days < 0) {
        fail("the numbers of the answer are not plain decimals", run.output);
    }
    if (run.calls != "DDIDSDDDDDDDT") {
        fail("the calls of an answer are out of order", run.output);
    }
    if (run.exit_status != (days & 0xFF)) {
        fail("the exit status is not the low 8 bits of the days", run.output);
    }
    const long years_between = (now.year - born.year) & 0xFFFF;
    const expected_answer due = next_birthday(born, now);
    if (age != due.age) {
        fail("the age is not the one the rule gives", run.output);
    }
    if (days != due.days) {
        fail("the days left are not the ones the rule gives", run.output);
    }
    if (born.day >= 1 && born.day <= month_length(2000, born.month)) {
        // A real birthday: it has passed this year when it comes before
        // today; 29 February in a year the program counts as common is taken
        // on 1 March.
        unsigned month = born.month, day = born.day;
        if (month == 2 && day == 29 && now.year % 4 != 0) {
            month = 3;
            day = 1;
        }
        const bool passed = month < now.month || (month == now.month && day < now.day);
        const bool is_today = month == now.month && day == now.day;
        if (age != ((years_between + (passed ? 1 : 0)) & 0xFFFF)) {
            fail("the age does not follow from whether the birthday has passed", run.output);
        }
        if ((days == 0) != is_today) {
            fail("0 days, but the birthday is not today (or the other way round)", run.output);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_data = data;
    input_size = size;
    const system_date now = today_from(data, size);
    std::string keys;
    for (std::size_t i = 4; i < size && data[i] != '\r'; ++i) {
        keys += static_cast<char>(data[i]);
    }
    const scripted_run run = run_scripted(keys, now);

    const std::string line = keys.substr(0, 15);
    const std::string echo = "\r\n" FUZZ_EXPECTED_PROMPT + line + "\r\r\n";
    if (run.output.compare(0, echo.size(), echo) != 0) {
        fail("the prompt and the echo are not what was typed", run.output);
    }
    const std::string rest = run.output.substr(echo.size());

    // Position 0 is checked even on an empty line, where it holds '$'.
    const std::string checked = line.empty() ? std::string("$") : line;
    for (const char c : checked) {
        const auto code = static_cast<unsigned char>(c);
        if (!in_alphabet(code)) {
            if (rest != format_error || run.exit_status != code || run.calls != "DDIDDDT") {
                fail("a format error is due, with the failing byte as status", run.output);
            }
            return 0;
        }
    }
    const fields born = split(line);
    if (born.month < 1 || born.month > 12) {
        if (rest != month_error || run.exit_status != 255 || run.calls != "DDIDDT") {
            fail("a month rejection is due, with status 255", run.output);
        }
        return 0;
    }
    if (born.year > now.year) {
        if (rest != year_error || run.exit_status != 255 || run.calls != "DDIDSDT") {
            fail("a year rejection is due, with status 255", run.output);
        }
        return 0;
    }
    check_answer(run, rest, born, now);
    return 0;
}
