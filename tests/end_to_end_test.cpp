// SPDX-License-Identifier: MIT
// The real binary, with its clock faked: several runs one after the other
// on the same standard input, and the echo of redirected input on a
// terminal. One run piped, case by case, is in the table of whole runs
// (run_cases_pipe_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

#include "tests/process.hpp"

namespace {

const std::string head = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";

// Runs one after the other on one standard input, as in
// `(compleanno; compleanno; compleanno) < file`: each must take exactly its
// own line and leave the rest to the next reader.
// A socket that keeps message boundaries carries input and later_input as
// one message each.
enum class input_kind { file, pipe, socket, seqpacket, datagram };

struct sequence_case {
    const char* name;
    input_kind kind;
    std::string input;
    std::string later_input;  // sent once the first run has ended, if any
    std::string script;       // sh, where r is one run and its status
    std::string out;
};

const std::string answer_34_106 =
    "\r\nIl tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri!\r\n";
const std::string answer_34_0 =
    "\r\nIl tuo prossimo compleanno (34 anni) e' tra 0 giorni: auguri!\r\n";
const std::string empty_line = head + "\r\r\nErrore di formato: i separatori ammessi sono /*() x=:-";
const std::string first = head + "15/06/1990\r\r\n" + answer_34_106 + " 106\n";
const std::string second = head + "1/3/1990\r\r\n" + answer_34_0 + " 0\n";
const std::string three_runs = "r; r; r";
const std::string two_runs = "r; r";
const std::string month_error = "Errore: il mese deve essere compreso tra 1 e 12";
// A line of blanks only: 15 are kept, and the month is missing.
const std::string blanks_line = head + std::string(15, ' ') + "\r\r\n" + month_error + " 255\n";
// The CR of a CR LF as the last byte of the first 4 KiB, or of the first
// 8 KiB: the end of a look at a pipe or a socket, of a read of a file.
const std::string cr_at_4096 = std::string(4095, ' ') + "\r";
const std::string cr_at_8192 = std::string(8191, ' ') + "\r";
// A line end as the last byte of the first 4 KiB: the LF, or the LF of a
// CR LF.
const std::string lf_at_4096 = std::string(4095, ' ') + "\n";
const std::string crlf_at_4096 = std::string(4094, ' ') + "\r\n";
// A line end followed at once by an empty line: the empty line is the
// second run's, the next line the third's.
const std::string empty_between = first + empty_line + " 36\n" + second;

const sequence_case sequence_cases[] = {
    {"file, CR LF", input_kind::file, "15/06/1990\r\n1/3/1990\r\n", "", three_runs,
     first + second + empty_line + " 36\n"},
    {"file, LF", input_kind::file, "15/06/1990\n1/3/1990\n", "", three_runs,
     first + second + empty_line + " 36\n"},
    {"file, CR", input_kind::file, "15/06/1990\r1/3/1990\r", "", three_runs,
     first + second + empty_line + " 36\n"},
    {"pipe, CR LF at once", input_kind::pipe, "15/06/1990\r\n1/3/1990\r\n", "", three_runs,
     first + second + empty_line + " 36\n"},
    {"pipe, LF at once", input_kind::pipe, "15/06/1990\n1/3/1990\n", "", three_runs,
     first + second + empty_line + " 36\n"},
    {"pipe, the second line later", input_kind::pipe, "15/06/1990\n", "1/3/1990\n", three_runs,
     first + second + empty_line + " 36\n"},
    // A run does not wait for the byte after a CR: an LF that comes later
    // is an empty line to the next reader.
    {"pipe, the LF after the CR later", input_kind::pipe, "15/06/1990\r", "\n1/3/1990\n",
     three_runs, first + empty_line + " 36\n" + second},
    {"socket, CR LF at once", input_kind::socket, "15/06/1990\r\n1/3/1990\r\n", "", three_runs,
     first + second + empty_line + " 36\n"},
    {"socket, the second line later", input_kind::socket, "15/06/1990\r\n", "1/3/1990\r\n",
     three_runs, first + second + empty_line + " 36\n"},
    // What the program does not take is left to any other reader.
    {"file, then cat", input_kind::file, "15/06/1990\r\n1/3/1990\r\n", "", "r; cat",
     first + "1/3/1990\r\n"},
    {"pipe, then cat", input_kind::pipe, "15/06/1990\r\n1/3/1990\r\n", "", "r; cat",
     first + "1/3/1990\r\n"},
    {"file, BS, then cat", input_kind::file, "15/06/1990\b\b\b\b\b\r\r\nx", "", "r; cat",
     head + "15/06/1990\b \b\b \b\b \b\b \b\b \b\r\r\n"
            "Errore: il mese deve essere compreso tra 1 e 12 255\n\r\nx"},
    // A CR LF is one line end wherever the CR falls.
    {"pipe, CR LF across 4 KiB", input_kind::pipe, cr_at_4096 + "\n1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"pipe, CR LF across 8 KiB", input_kind::pipe, cr_at_8192 + "\n1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"pipe, a CR at 4 KiB, no LF", input_kind::pipe, cr_at_4096 + "1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"socket, CR LF across 4 KiB", input_kind::socket, cr_at_4096 + "\n1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"socket, a CR at 4 KiB, no LF", input_kind::socket, cr_at_4096 + "1/3/1990\r\n", "",
     two_runs, blanks_line + second},
    {"file, CR LF across 4 KiB", input_kind::file, cr_at_4096 + "\n1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"file, a CR at 4 KiB, no LF", input_kind::file, cr_at_4096 + "1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"file, a CR at 8 KiB, no LF", input_kind::file, cr_at_8192 + "1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"file, LF LF", input_kind::file, "15/06/1990\n\n1/3/1990\n", "", three_runs, empty_between},
    {"file, CR LF LF", input_kind::file, "15/06/1990\r\n\n1/3/1990\n", "", three_runs,
     empty_between},
    {"file, CR CR LF", input_kind::file, "15/06/1990\r\r\n1/3/1990\n", "", three_runs,
     empty_between},
    {"pipe, LF LF", input_kind::pipe, "15/06/1990\n\n1/3/1990\n", "", three_runs, empty_between},
    {"pipe, CR LF LF", input_kind::pipe, "15/06/1990\r\n\n1/3/1990\n", "", three_runs,
     empty_between},
    {"pipe, CR CR LF", input_kind::pipe, "15/06/1990\r\r\n1/3/1990\n", "", three_runs,
     empty_between},
    {"socket, LF LF", input_kind::socket, "15/06/1990\n\n1/3/1990\n", "", three_runs,
     empty_between},
    {"socket, CR LF LF", input_kind::socket, "15/06/1990\r\n\n1/3/1990\n", "", three_runs,
     empty_between},
    // A look or a read that ends exactly on the line's last byte, at 4 KiB
    // and where a write ended.
    {"pipe, an LF at 4 KiB", input_kind::pipe, lf_at_4096 + "1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"pipe, a CR LF ending at 4 KiB", input_kind::pipe, crlf_at_4096 + "1/3/1990\r\n", "",
     two_runs, blanks_line + second},
    {"pipe, a CR LF at 4 KiB, then an empty line", input_kind::pipe,
     cr_at_4096 + "\n\n1/3/1990\r\n", "", three_runs,
     blanks_line + empty_line + " 36\n" + second},
    {"socket, an LF at 4 KiB", input_kind::socket, lf_at_4096 + "1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"socket, a CR LF ending at 4 KiB", input_kind::socket, crlf_at_4096 + "1/3/1990\r\n", "",
     two_runs, blanks_line + second},
    {"file, an LF at 4 KiB", input_kind::file, lf_at_4096 + "1/3/1990\r\n", "", two_runs,
     blanks_line + second},
    {"file, a CR LF ending at 4 KiB", input_kind::file, crlf_at_4096 + "1/3/1990\r\n", "",
     two_runs, blanks_line + second},
    {"file, a CR LF at 4 KiB, then an empty line", input_kind::file,
     cr_at_4096 + "\n\n1/3/1990\r\n", "", three_runs,
     blanks_line + empty_line + " 36\n" + second},
    {"pipe, a CR LF ends the first write", input_kind::pipe, "15/06/1990\r\n", "1/3/1990\r\n",
     three_runs, first + second + empty_line + " 36\n"},
    {"pipe, the empty line later", input_kind::pipe, "15/06/1990\r\n", "\n1/3/1990\n",
     three_runs, empty_between},
    {"socket, the empty line later", input_kind::socket, "15/06/1990\n", "\r\n1/3/1990\n",
     three_runs, empty_between},
    // A message is a line: one run takes one message, whole, and no more.
    {"seqpacket, a line a message", input_kind::seqpacket, "15/06/1990\r\n", "1/3/1990", three_runs,
     first + second + empty_line + " 36\n"},
    {"seqpacket, past the line end the message is dropped", input_kind::seqpacket,
     "15/06/1990\r\nx\n", "1/3/1990\n", two_runs, first + second},
    {"seqpacket, a message longer than 4 KiB", input_kind::seqpacket,
     "15/06/1990" + std::string(5000, ' '), "1/3/1990\n", two_runs,
     head + "15/06/1990     \r\r\n" + answer_34_106 + " 106\n" + second},
    {"seqpacket, a BS past 4 KiB still counts", input_kind::seqpacket,
     "15/06/19900" + std::string(5000, 'x') + "\b\b\b\b\b\n", "1/3/1990\n", two_runs,
     head + "15/06/19900xxxx\b \b\b \b\b \b\b \b\b \b\r\r\n" + answer_34_106 + " 106\n" + second},
    {"datagram, a line a message", input_kind::datagram, "15/06/1990\r", "\n1/3/1990\r\n", two_runs,
     first + empty_line + " 36\n"},
    {"datagram, a message longer than 4 KiB", input_kind::datagram,
     "15/06/1990" + std::string(5000, ' '), "1/3/1990\n", two_runs,
     head + "15/06/1990     \r\r\n" + answer_34_106 + " 106\n" + second},
};

TEST(EndToEnd, EachRunTakesExactlyItsLine) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("compleanno-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const sequence_case& c : sequence_cases) {
        SCOPED_TRACE(c.name);
        process_options options;
        options.timeout_seconds = 60;
        int file = -1;
        if (c.kind == input_kind::file) {
            const std::filesystem::path path = dir / "input";
            std::ofstream(path, std::ios::binary) << c.input;
            file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(file, 0);
            options.stdin_fd = file;
        } else {
            options.input = c.input;
            options.stdin_socket = c.kind != input_kind::pipe;
            options.stdin_socket_type = c.kind == input_kind::seqpacket  ? SOCK_SEQPACKET
                                        : c.kind == input_kind::datagram ? SOCK_DGRAM
                                                                         : SOCK_STREAM;
            options.later_input = c.later_input;
            options.later_after = " 106\n";
        }
        // r: one run on 2024-03-01, then its status. The two paths are the
        // shell's $0 and $1, whole whatever characters the folder has.
        const std::string r_function =
            "program=$1; r() { sh \"$0\" --forget 2024-03-01 \"$program\"; echo \" $?\"; }; ";
        const process_result r =
            run_process({"sh", "-c", r_function + c.script, FAKED_CLOCK, COMPLEANNO_BINARY}, options);
        if (file >= 0) {
            close(file);
        }
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
    }
    std::filesystem::remove_all(dir);
}

// Redirected input with standard output a terminal: the echo shows every
// control byte as the line editor does and a BS takes that whole off the
// screen, so a date file cannot drive the terminal (set its title, make it
// type an answer). With the output piped, the echo is DOS's bytes.
struct echo_case {
    const char* name;
    std::string input;
    std::string dos_echo;       // piped
    std::string terminal_echo;  // on a terminal
    std::string tail;           // after the echo, before the line end a terminal adds
    int exit_code;
};

const std::string format_error = "Errore di formato: i separatori ammessi sono /*() x=:-";
const std::string back = "\b \b";
const std::string back2 = "\b\b  \b\b";
const std::string back4 = "\b\b\b\b    \b\b\b\b";

const echo_case echo_cases[] = {
    {"the window title and a report typed into the shell", "\x1b]2;x\a\x1b[6n\n",
     "\x1b]2;x\a\x1b[6n", "^[]2;x^G^[[6n", "\r\r\n" + format_error, 27},
    {"ESC taken back by a BS", "15/06/1990\x1b\b\n", "15/06/1990\x1b" + back,
     "15/06/1990^[" + back2, "\r\r\n" + answer_34_106, 106},
    {"a C1 CSI taken back", "\x9b" "6n\b\b\b1/3/1990\n", "\x9b" "6n" + back + back + back + "1/3/1990",
     "M-^[6n" + back + back + back4 + "1/3/1990", "\r\r\n" + answer_34_0, 0},
    {"a C1 control in UTF-8", "12\xc2\x9b" "2J\n", "12\xc2\x9b" "2J", "12M-^[2J",
     "\r\r\n" + format_error, 0xC2},
    {"TAB, NUL and DEL", std::string("15\t\0\x7f\n", 6), std::string("15\t\0\x7f", 5), "15^I^@^?",
     "\r\r\n" + format_error, '\t'},
    {"a CJK character taken back by two columns, its first bytes kept",
     "1/1/1990 \xe4\xb8\xad\b\n", "1/1/1990 \xe4\xb8\xad" + back, "1/1/1990 \xe4\xb8\xad" + back2 + "\xe4M-8",
     "\r\r\n" + format_error, 0xE4},
    {"a plain date as it is", "15/06/1990\n", "15/06/1990", "15/06/1990", "\r\r\n" + answer_34_106,
     106},
    // Bytes outside well-formed UTF-8: each byte on its own, a lead byte
    // as it is, the others by their visible form.
    {"an overlong form of 2 bytes", "1\xc0\xaf\n", "1\xc0\xaf", "1\xc0M-/", "\r\r\n" + format_error,
     0xC0},
    {"an overlong form of 3 bytes", "1\xe0\x80\xaf\n", "1\xe0\x80\xaf", "1\xe0M-^@M-/",
     "\r\r\n" + format_error, 0xE0},
    {"an overlong form of 4 bytes", "1\xf0\x8f\xbf\xbf\n", "1\xf0\x8f\xbf\xbf", "1\xf0M-^OM-?M-?",
     "\r\r\n" + format_error, 0xF0},
    {"a surrogate", "1\xed\xa0\x80\n", "1\xed\xa0\x80", "1\xedM- M-^@", "\r\r\n" + format_error,
     0xED},
    {"past U+10FFFF", "1\xf4\x90\x80\x80\n", "1\xf4\x90\x80\x80", "1\xf4M-^PM-^@M-^@",
     "\r\r\n" + format_error, 0xF4},
    {"a second byte that is ASCII", "1\xc3" "2\n", "1\xc3" "2", "1\xc3" "2", "\r\r\n" + format_error,
     0xC3},
    {"a stray continuation byte", "1\xbf\n", "1\xbf", "1M-?", "\r\r\n" + format_error, 0xBF},
    {"a 4-byte character taken back and kept again", "1\xf0\x90\x8d\x88\b\b\b\b\xf0\x90\x8d\x88\n",
     "1\xf0\x90\x8d\x88" + back + back + back + back + "\xf0\x90\x8d\x88",
     "1\xf0\x90\x8d\x88" + back + "\xf0\x90\x8d\x88", "\r\r\n" + format_error, 0xF0},
    {"a C1 control in UTF-8 taken back byte by byte", "1\xc2\x9f\b\b" "2\n",
     "1\xc2\x9f" + back + back + "2", "1M-^_" + back4 + "2",
     "\r\r\nErrore: il mese deve essere compreso tra 1 e 12", 255},
};

// Each C1 control in UTF-8, U+0080 to U+009F, after a digit: M-^@ to M-^_.
std::vector<echo_case> every_echo_case() {
    std::vector<echo_case> cases(std::begin(echo_cases), std::end(echo_cases));
    for (int low = 0x80; low <= 0x9F; ++low) {
        const std::string control = {'\xc2', static_cast<char>(low)};
        cases.push_back({"a C1 control", "1" + control + "\n", "1" + control,
                         "1M-^" + std::string(1, static_cast<char>('@' + low - 0x80)),
                         "\r\r\n" + format_error, 0xC2});
    }
    return cases;
}

// A pseudo-terminal for standard output with no output processing, so that
// what it passes on is what the program wrote.
struct terminal_capture {
    int master = -1;
    int slave = -1;
    std::string slave_path;

    terminal_capture() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave_path = ptsname(master);
        slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        if (slave < 0 || tcgetattr(slave, &settings) != 0) return;
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(slave, TCSANOW, &settings);
    }
    ~terminal_capture() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    terminal_capture(const terminal_capture&) = delete;
    terminal_capture& operator=(const terminal_capture&) = delete;

    // Once the program has ended: everything it wrote, up to the end that
    // the terminal reports when no one holds it open any more.
    std::string received() {
        close(slave);
        slave = -1;
        std::string bytes;
        char chunk[4096];
        for (ssize_t n = 0; (n = read(master, chunk, sizeof chunk)) > 0;) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        return bytes;
    }
};

TEST(EndToEnd, RedirectedEchoShowsNoControlToATerminal) {
    for (const echo_case& c : every_echo_case()) {
        SCOPED_TRACE(std::string(c.name) + " " + testing::PrintToString(c.input));
        process_options options;
        options.input = c.input;
        options.env = {"LC_ALL=C.UTF-8"};
        options.timeout_seconds = 60;
        const process_result piped = run_process(faked_clock_command("2024-03-01"), options);
        EXPECT_EQ(piped.out, head + c.dos_echo + c.tail);
        EXPECT_EQ(piped.exit_code, c.exit_code);

        terminal_capture terminal;
        ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
        options.stdout_path = terminal.slave_path;
        const process_result shown = run_process(faked_clock_command("2024-03-01"), options);
        EXPECT_FALSE(shown.timed_out);
        // On a terminal a rejection's line is ended for the shell.
        const std::string line_end = c.tail.back() == '\n' ? "" : "\r\n";
        EXPECT_EQ(terminal.received(), head + c.terminal_echo + c.tail + line_end);
        EXPECT_EQ(shown.exit_code, c.exit_code);
        EXPECT_EQ(shown.err, "");
    }
}

}  // namespace
