// The real binary under hostile input and broken output: odd bytes, huge
// and unterminated lines, a closed standard input, a full device and a
// reader that goes away. Every run must end on its own, with a clear
// outcome and nothing on standard error unless it names the fault.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tests/process.hpp"

namespace {

const std::string head = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";
const std::string format_error = "Errore di formato: i separatori ammessi sono /*() x=:-";
const std::string answer_34_106 =
    "\r\nIl tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri!\r\n";
const std::string answer_35_306 =
    "\r\nIl tuo prossimo compleanno (35 anni) e' tra 306 giorni: auguri!\r\n";

// Far more than any run needs; only a hang gets there.
constexpr int hang_seconds = 60;

process_result run_on_first_of_march_2024(const std::string& input) {
    process_options options;
    options.input = input;
    options.timeout_seconds = hang_seconds;
    return run_process(faked_clock_command("2024-03-01"), options);
}

struct fault_case {
    const char* name;
    std::string input;
    std::string out;
    int exit_code;
};

const std::string ten_megabytes(std::size_t{10} * 1024 * 1024, 'a');

const fault_case fault_cases[] = {
    {"NUL alone", std::string("\0\n", 2), head + std::string("\0\r\r\n", 4) + format_error, 0},
    {"NUL after the date", std::string("15/06/1990\0\n", 12),
     head + std::string("15/06/1990\0\r\r\n", 14) + format_error, 0},
    {"NUL past the fifteenth character", std::string("01/01/1990     \0\0\0\n", 19),
     head + "01/01/1990     \r\r\n" + answer_35_306, 50},
    {"CR alone", "\r", head + "\r\r\n" + format_error, 36},
    {"CR LF alone", "\r\n", head + "\r\r\n" + format_error, 36},
    {"CR ends the line, the rest is not read", "15/06/1990\rx\n",
     head + "15/06/1990\r\r\n" + answer_34_106, 106},
    {"CR LF after the date", "15/06/1990\r\n", head + "15/06/1990\r\r\n" + answer_34_106, 106},
    {"a refused byte and no line end", "y", head + "y\r\r\n" + format_error, 'y'},
    {"10 MB with no line end", "01/01/1990     " + ten_megabytes,
     head + "01/01/1990     \r\r\n" + answer_35_306, 50},
    {"10 MB of refused bytes", ten_megabytes + "\n", head + std::string(15, 'a') + "\r\r\n" + format_error,
     'a'},
};

TEST(InputFaults, OddLinesEndClearly) {
    for (const fault_case& c : fault_cases) {
        SCOPED_TRACE(c.name);
        const process_result r = run_on_first_of_march_2024(c.input);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.err, "");
    }
}

bool in_alphabet(int c) {
    return (c >= '0' && c <= '9') || (c != 0 && std::strchr("/*() x=:-", c) != nullptr);
}

// Each byte value before " 15/06/1990": a separator changes nothing, a digit
// makes a fourth group, which is ignored; LF and CR end an empty line; any
// other byte is refused with its own code.
TEST(InputFaults, EveryByteAsTheFirstCharacter) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string first(1, static_cast<char>(b));
        const process_result r = run_on_first_of_march_2024(first + " 15/06/1990\n");
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.err, "");
        if (b == '\n' || b == '\r') {
            EXPECT_EQ(r.out, head + "\r\r\n" + format_error);
            EXPECT_EQ(r.exit_code, 36);
        } else if (in_alphabet(b)) {
            EXPECT_EQ(r.out, head + first + " 15/06/1990\r\r\n" + answer_34_106);
            EXPECT_EQ(r.exit_code, 106);
        } else {
            EXPECT_EQ(r.out, head + first + " 15/06/1990\r\r\n" + format_error);
            EXPECT_EQ(r.exit_code, b);
        }
    }
}

// No input at all, not even an end of file to read: the line is empty.
TEST(InputFaults, ClosedStandardInputIsAnEmptyLine) {
    process_options options;
    options.close_stdin = true;
    options.timeout_seconds = hang_seconds;
    const process_result r = run_process({COMPLEANNO_BINARY}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, head + "\r\r\n" + format_error);
    EXPECT_EQ(r.exit_code, 36);
    EXPECT_EQ(r.err, "");
}

const std::string cannot_write = "compleanno: impossibile scrivere sullo standard output: ";

// The prompt cannot be written: one line on standard error naming the
// error, status 74, and nothing read or computed after it.
TEST(OutputFaults, FullDeviceIsReportedOnceWithStatus74) {
    for (const bool stdin_closed : {false, true}) {
        SCOPED_TRACE(stdin_closed ? "standard input closed" : "a date piped in");
        process_options options;
        options.input = "15/06/1990\n";
        options.close_stdin = stdin_closed;
        options.stdout_path = "/dev/full";
        options.timeout_seconds = hang_seconds;
        const process_result r = run_process({COMPLEANNO_BINARY}, options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_code, 74);
        EXPECT_EQ(r.err, cannot_write + std::strerror(ENOSPC) + "\n");
    }
}

// The reader closes standard output before reading a byte. With SIGPIPE at
// its default the program dies of it, silently, like any filter; with
// SIGPIPE ignored the write fails and the program says so and ends with 74.
TEST(OutputFaults, ReaderGoneEndsTheRun) {
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
        process_options options;
        options.input = "15/06/1990\n";
        options.close_stdout_early = true;
        options.sigpipe_ignored = ignored;
        options.timeout_seconds = hang_seconds;
        const process_result r = run_process({COMPLEANNO_BINARY}, options);
        EXPECT_FALSE(r.timed_out);
        if (ignored) {
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_code, 74);
            EXPECT_EQ(r.err, cannot_write + std::strerror(EPIPE) + "\n");
        } else {
            EXPECT_EQ(r.signal, SIGPIPE);
            EXPECT_EQ(r.err, "");
        }
    }
}

}  // namespace
