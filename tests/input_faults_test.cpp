// SPDX-License-Identifier: MIT
// The real binary under hostile input and broken output: odd bytes, huge
// and unterminated lines, a closed standard input, a full device and a
// reader that goes away. Every run must end on its own, with a clear
// outcome and nothing on standard error unless it names the fault.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
// makes a fourth group, which is ignored; LF and CR end an empty line; a BS
// has nothing to take back; any other byte is refused with its own code.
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
        } else if (b == '\b') {
            // A BS on an empty line does nothing and shows nothing.
            EXPECT_EQ(r.out, head + " 15/06/1990\r\r\n" + answer_34_106);
            EXPECT_EQ(r.exit_code, 106);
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

// A standard input that is there but cannot be read from, not even its
// end: the line is empty, as with none at all.
TEST(InputFaults, WriteOnlyStandardInputIsAnEmptyLine) {
    const int write_only = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    process_options options;
    options.stdin_fd = write_only;
    options.timeout_seconds = hang_seconds;
    const process_result r = run_process({COMPLEANNO_BINARY}, options);
    close(write_only);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, head + "\r\r\n" + format_error);
    EXPECT_EQ(r.exit_code, 36);
    EXPECT_EQ(r.err, "");
}

const std::string cannot_read = "compleanno: impossibile leggere lo standard input: ";
const std::string cannot_write = "compleanno: impossibile scrivere sullo standard output: ";

// Standard input a non-blocking pipe or socket, and the line comes only
// after the program has found nothing to read: it waits for it. With the
// writer left open, only the line itself can end the wait, not the end of
// the input; the line is written once the program sits in its wait.
TEST(InputFaults, NonBlockingInputIsWaitedFor) {
    for (const bool socket : {false, true}) {
        for (const bool writer_left_open : {false, true}) {
            SCOPED_TRACE(std::string(socket ? "socket" : "pipe") +
                         (writer_left_open ? ", writer left open" : ", writer closed"));
            process_options options;
            options.stdin_nonblocking = true;
            options.stdin_socket = socket;
            options.later_input = "15/06/1990\n";
            options.later_after = head;  // written just before the first read
            options.later_delay_ms = 200;
            options.later_when_waiting = writer_left_open;
            options.stdin_left_open = writer_left_open;
            options.timeout_seconds = hang_seconds;
            const process_result r = run_process(faked_clock_command("2024-03-01"), options);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.out, head + "15/06/1990\r\r\n" + answer_34_106);
            EXPECT_EQ(r.exit_code, 106);
            EXPECT_EQ(r.err, "");
        }
    }
}

// The lowest descriptor a child of this process finds free: it holds
// what this one holds open across exec (whatever ran the tests left open).
int lowest_free_in_child() {
    int fd = 3;
    for (int flags = 0; (flags = fcntl(fd, F_GETFD)) >= 0 && (flags & FD_CLOEXEC) == 0;) {
        ++fd;
    }
    return fd;
}

// Two runs on one pipe with no descriptor to spare: a limit that leaves
// one, for the loader, where the look at a pipe needs a pipe of its own.
// The pipe is read a byte at a time, and a CR LF is still one line end.
// What is given up: the byte after a lone CR is taken with it, and an LF
// that comes later is an empty line to the next reader, as with a look.
// The lines need no date.
TEST(InputFaults, PipeWithNoDescriptorToSpare) {
    const std::string limit = "ulimit -n " + std::to_string(lowest_free_in_child() + 1);
    struct spare_case {
        const char* name;
        std::string input;
        std::string later_input;  // once the first run has ended
        std::string out;
    };
    const std::string refused = "\r\r\n" + format_error;
    const spare_case cases[] = {
        {"CR LF", "1z\r\n2y\r\n", "", head + "1z" + refused + "[122]" + head + "2y" + refused + "[121]"},
        {"LF", "1z\n2y\n", "", head + "1z" + refused + "[122]" + head + "2y" + refused + "[121]"},
        {"CR LF, then an empty line", "1z\r\n\r\n", "",
         head + "1z" + refused + "[122]" + head + refused + "[36]"},
        {"CR LF LF", "1z\r\n\n", "", head + "1z" + refused + "[122]" + head + refused + "[36]"},
        {"a lone CR takes the byte after it", "1z\r2y\r", "",
         head + "1z" + refused + "[122]" + head + "y" + refused + "[121]"},
        {"the LF after the CR later", "1z\r", "\n2y\n",
         head + "1z" + refused + "[122]" + head + refused + "[36]"},
    };
    for (const spare_case& c : cases) {
        SCOPED_TRACE(c.name);
        process_options options;
        options.input = c.input;
        options.later_input = c.later_input;
        options.later_after = "[122]";
        options.timeout_seconds = hang_seconds;
        const process_result r = run_process(
            {"sh", "-c", limit + "; for run in 1 2; do \"$0\"; printf '[%s]' $?; done",
             COMPLEANNO_BINARY},
            options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
    }
}

// An empty message on a datagram socket is an empty line, and taken: the
// next run gets the next message.
TEST(InputFaults, EmptyMessageIsAnEmptyLine) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends), 0);
    ASSERT_EQ(send(ends[0], "", 0, 0), 0);
    ASSERT_EQ(send(ends[0], "15/06/1990\n", 11, 0), 11);
    process_options options;
    options.stdin_fd = ends[1];
    options.timeout_seconds = hang_seconds;
    const process_result empty = run_process(faked_clock_command("2024-03-01"), options);
    EXPECT_EQ(empty.out, head + "\r\r\n" + format_error);
    EXPECT_EQ(empty.exit_code, 36);
    const process_result next = run_process(faked_clock_command("2024-03-01"), options);
    EXPECT_EQ(next.out, head + "15/06/1990\r\r\n" + answer_34_106);
    EXPECT_EQ(next.exit_code, 106);
    close(ends[0]);
    close(ends[1]);
}

// A read that fails other than at the end of input: the cause on standard
// error, status 74, and nothing after the prompt.
TEST(InputFaults, ReadErrorIsReportedWithStatus74) {
    struct read_fault {
        const char* name;
        int fd;
        int error;
    };
    const read_fault faults[] = {
        {"a directory", open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), EISDIR},
        // An eventfd reads in whole 8-byte counts only.
        {"an eventfd", eventfd(1, EFD_CLOEXEC), EINVAL},
    };
    for (const read_fault& f : faults) {
        SCOPED_TRACE(f.name);
        ASSERT_GE(f.fd, 0);
        process_options options;
        options.stdin_fd = f.fd;
        options.env = {"LC_ALL=C"};
        options.timeout_seconds = hang_seconds;
        const process_result r = run_process({COMPLEANNO_BINARY}, options);
        close(f.fd);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.out, head);
        EXPECT_EQ(r.exit_code, 74);
        EXPECT_EQ(r.err, cannot_read + std::strerror(f.error) + "\n");
    }
}

// Standard output a non-blocking pipe that is full when the program starts
// and is read from a little later: the program waits for room.
TEST(OutputFaults, FullNonBlockingOutputIsWaitedFor) {
    process_options options;
    options.input = "15/06/1990\n";
    options.stdout_full = true;
    options.stdout_full_ms = 300;
    options.timeout_seconds = hang_seconds;
    const process_result r = run_process(faked_clock_command("2024-03-01"), options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, head + "15/06/1990\r\r\n" + answer_34_106);
    EXPECT_EQ(r.exit_code, 106);
    EXPECT_EQ(r.err, "");
}

// The prompt cannot be written: one line on standard error naming the
// error, status 74, and nothing read or computed after it.
TEST(OutputFaults, FullDeviceIsReportedOnceWithStatus74) {
    for (const bool stdin_closed : {false, true}) {
        SCOPED_TRACE(stdin_closed ? "standard input closed" : "a date piped in");
        process_options options;
        options.input = "15/06/1990\n";
        options.close_stdin = stdin_closed;
        options.stdout_path = "/dev/full";
        options.env = {"LC_ALL=C"};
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
        options.env = {"LC_ALL=C"};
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

// The cause in the user's language: Italian from a locale generated into a
// private directory (LOCPATH), so nothing outside the test changes, and
// English in the C locale. The expected texts are the C library's own.
class ErrorLanguage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        locales_ = std::filesystem::temp_directory_path() /
                   ("compleanno-locales-" + std::to_string(getpid()));
        std::filesystem::create_directories(locales_);
        const std::string generate = "localedef -i it_IT -f UTF-8 '" +
                                     (locales_ / "it_IT.UTF-8").string() + "' >/dev/null 2>&1";
        generated_ = std::system(generate.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(locales_); }

    // strerror in it_IT.UTF-8, asked of a child process: the C library
    // keeps no hold on what it allocates to load a locale through LOCPATH,
    // which the sanitizer build's leak check would count against the test.
    static std::string italian(int error) {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) {
            return "(no pipe)";
        }
        const pid_t child = fork();
        if (child < 0) {
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            return "(no fork)";
        }
        if (child == 0) {
            close(pipe_ends[0]);
            setenv("LOCPATH", locales_.c_str(), 1);
            const locale_t it = newlocale(LC_ALL_MASK, "it_IT.UTF-8", nullptr);
            const char* text = it != nullptr ? strerror_l(error, it) : "(it_IT.UTF-8 cannot be loaded)";
            (void)!write(pipe_ends[1], text, std::strlen(text));
            _exit(0);
        }
        close(pipe_ends[1]);
        std::string text;
        char chunk[256];
        for (ssize_t n = 0; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<std::size_t>(n));
        }
        close(pipe_ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return text;
    }

    static inline std::filesystem::path locales_;
    static inline bool generated_ = false;
};

TEST_F(ErrorLanguage, CauseInTheLocaleOfTheEnvironment) {
    ASSERT_TRUE(generated_) << "localedef cannot make it_IT.UTF-8 (make deps installs locales "
                               "and libc-l10n)";
    const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const std::string it_env = "LOCPATH=" + locales_.string();
    struct language_case {
        const char* name;
        std::vector<std::string> env;
        std::string no_space, is_directory;
    };
    const language_case cases[] = {
        {"Italian", {it_env, "LC_ALL=it_IT.UTF-8"}, italian(ENOSPC), italian(EISDIR)},
        {"Italian from LANG", {it_env, "LC_ALL=", "LANG=it_IT.UTF-8"}, italian(ENOSPC),
         italian(EISDIR)},
        {"C", {it_env, "LC_ALL=C", "LANG=it_IT.UTF-8"}, std::strerror(ENOSPC), std::strerror(EISDIR)},
    };
    // Otherwise the Italian cases would prove nothing.
    ASSERT_NE(italian(ENOSPC), std::strerror(ENOSPC));
    for (const language_case& c : cases) {
        SCOPED_TRACE(c.name);
        process_options full;
        full.input = "15/06/1990\n";
        full.stdout_path = "/dev/full";
        full.env = c.env;
        full.timeout_seconds = hang_seconds;
        const process_result w = run_process({COMPLEANNO_BINARY}, full);
        EXPECT_EQ(w.exit_code, 74);
        EXPECT_EQ(w.err, cannot_write + c.no_space + "\n");

        process_options unreadable;
        unreadable.stdin_fd = directory;
        unreadable.env = c.env;
        unreadable.timeout_seconds = hang_seconds;
        const process_result r = run_process({COMPLEANNO_BINARY}, unreadable);
        EXPECT_EQ(r.out, head);
        EXPECT_EQ(r.exit_code, 74);
        EXPECT_EQ(r.err, cannot_read + c.is_directory + "\n");
    }
    close(directory);
}

}  // namespace
