// SPDX-License-Identifier: MIT
// The real binary on a pseudo-terminal, typed at as a person would, key by
// key once the program waits for keys. What counts is what the screen shows
// (the output rendered: CR, LF, BS, BEL), the way the run ended, and the
// terminal's settings before, during and after.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/process.hpp"
#include "tests/screen.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// Long enough for a loaded machine and a sanitized build; only a failing
// test ever waits this long.
constexpr auto patience = std::chrono::seconds(20);
// How long a person waits after a key that may show nothing.
constexpr auto pause_between_keys = std::chrono::milliseconds(200);

const std::string prompt = "Dammi la tua data di nascita (gg/mm/aaaa):";
const std::string format_error = "Errore di formato: i separatori ammessi sono /*() x=:-";
const std::string month_error = "Errore: il mese deve essere compreso tra 1 e 12";
const std::string answer_106 = "Il tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri!";

// --- the screen ---------------------------------------------------------

TEST(ScreenRenderer, RendersWhatATerminalShows) {
    const screen s = render("ab\bc\r\nx\a\r\r\ny\xc3\xa0z\b\b-\r\n\r\n");
    EXPECT_EQ(s.rows, (std::vector<std::string>{"ac", "x", "y-z"}));
    EXPECT_EQ(s.bells, 1);
    // Half of a wide character overwritten blanks it whole.
    EXPECT_EQ(render("\xe4\xb8\xad\xe4\xb8\xad\b\b\b-").rows,
              (std::vector<std::string>{" -\xe4\xb8\xad"}));
    EXPECT_EQ(render("a\xe4\xb8\xad\b\b  \b\bb").rows, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(render("a\xe4\xb8\xad\b \bb").rows, (std::vector<std::string>{"a b"}));
}

// --- the terminal settings -------------------------------------------------

void expect_same_settings(const termios& actual, const termios& expected) {
    EXPECT_EQ(actual.c_iflag, expected.c_iflag);
    EXPECT_EQ(actual.c_oflag, expected.c_oflag);
    EXPECT_EQ(actual.c_cflag, expected.c_cflag);
    EXPECT_EQ(actual.c_lflag, expected.c_lflag);
    EXPECT_EQ(std::vector<cc_t>(actual.c_cc, actual.c_cc + NCCS),
              std::vector<cc_t>(expected.c_cc, expected.c_cc + NCCS));
    EXPECT_EQ(cfgetispeed(&actual), cfgetispeed(&expected));
    EXPECT_EQ(cfgetospeed(&actual), cfgetospeed(&expected));
}

// --- a run on a pseudo-terminal ----------------------------------------------

// How the program is started on the terminal.
struct run_options {
    bool carriage_return_as_is = false;  // the terminal does not turn CR into LF
    std::string typed_ahead;             // typed before the program starts
    bool in_background = false;          // started as with &: the shell keeps the terminal
    bool session_leader = false;         // the program itself leads the session (ssh -t, xterm -e)
};

// The program runs in a process group of its own in the foreground of the
// terminal, with a session leader for parent, as under a shell with job
// control: so Ctrl-Z really stops it. The session leader reports the
// program's pid and, at the end, its wait status through a pipe, and moves
// the terminal's foreground between itself and the program on request, as
// the shell does at a stop and at fg.
//
// As a session leader itself, the program's process group is orphaned: the
// system drops the stops of job control, and the test waits for it directly.
class terminal_run {
public:
    explicit terminal_run(const std::vector<std::string>& argv, bool carriage_return_as_is = false)
        : terminal_run(argv, run_options{carriage_return_as_is, "", false, false}) {}

    terminal_run(const std::vector<std::string>& argv, const run_options& options) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        if (options.carriage_return_as_is) {
            termios t{};
            tcgetattr(slave_, &t);
            t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
            tcsetattr(slave_, TCSANOW, &t);
        }
        tcgetattr(slave_, &before_);
        if (!options.typed_ahead.empty()) press(options.typed_ahead);

        int report[2];
        int command[2];
        if (pipe2(report, O_CLOEXEC) != 0 || pipe2(command, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::vector<std::string> args = argv;
        std::vector<char*> argp;
        argp.reserve(args.size() + 1);
        for (std::string& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);

        const auto start_program = [&argp] {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // A UTF-8 terminal, and the locale that says so.
            setenv("LC_ALL", "C.UTF-8", 1);
            execvp(argp[0], argp.data());
            _exit(127);
        };
        const auto take_terminal_for = [](pid_t group) {
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(0, group);
            signal(SIGTTOU, SIG_DFL);
        };
        leader_ = fork();
        if (leader_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            if (options.session_leader) start_program();
            const pid_t program = fork();
            if (program == 0) {
                setpgid(0, 0);
                if (!options.in_background) take_terminal_for(getpid());
                start_program();
            }
            setpgid(program, program);
            (void)!write(report[1], &program, sizeof program);
            int status = 0;
            for (;;) {
                const pid_t ended = waitpid(program, &status, WNOHANG);
                if (ended == program || (ended < 0 && errno != EINTR)) break;
                pollfd p{command[0], POLLIN, 0};
                char request = 0;
                if (poll(&p, 1, 5) > 0 && read(command[0], &request, 1) == 1) {
                    take_terminal_for(request == 'f' ? program : getpid());
                }
            }
            forget_faked_clock(program);
            (void)!write(report[1], &status, sizeof status);
            _exit(0);
        }
        close(report[1]);
        close(command[0]);
        report_ = report[0];
        command_ = command[1];
        if (leader_ < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return;
        }
        if (options.session_leader) {
            program_ = leader_;
            direct_ = true;
            leader_ = -1;
            return;
        }
        if (!read_report(&program_, sizeof program_)) {
            ADD_FAILURE() << "the program's pid never came";
        }
    }

    ~terminal_run() {
        if (program_ > 0 && !ended_) kill(program_, SIGKILL);
        if (leader_ > 0) {
            kill(leader_, SIGKILL);
            waitpid(leader_, nullptr, 0);
        }
        if (direct_ && program_ > 0) {
            if (!ended_) kill(program_, SIGKILL);
            waitpid(program_, nullptr, 0);
            if (!ended_) forget_faked_clock(program_);
        }
        if (report_ >= 0) close(report_);
        if (command_ >= 0) close(command_);
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    terminal_run(const terminal_run&) = delete;
    terminal_run& operator=(const terminal_run&) = delete;

    const termios& before() const { return before_; }
    pid_t program() const { return program_; }

    // Sends signal to the program, and to nothing else: with no pid of it
    // held (-1), kill would reach every process this one may signal.
    void signal_program(int signal) const {
        if (program_ > 0) {
            kill(program_, signal);
        } else {
            ADD_FAILURE() << "no program to send signal " << signal << " to";
        }
    }

    termios settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // Until the program has taken the terminal out of its line mode: from
    // then on it reads key by key.
    bool wait_for_editing() {
        return wait_until([this] { return (settings().c_lflag & ICANON) == 0; });
    }

    bool wait_for_settings(const termios& expected) {
        return wait_until([&] {
            const termios now = settings();
            return now.c_lflag == expected.c_lflag && now.c_iflag == expected.c_iflag;
        });
    }

    bool wait_until_stopped() {
        return wait_until([this] { return process_state() == 'T'; });
    }

    // One key after the other, each once the one before has shown: a key
    // that raises a signal afterwards cannot overtake them. Only an erase may
    // show nothing (on an empty line); it gets a pause instead.
    void type(const std::string& keys) {
        std::size_t i = 0;
        while (i < keys.size()) {
            std::size_t length = 1;
            const auto lead = static_cast<unsigned char>(keys[i]);
            if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            const std::string key = keys.substr(i, length);
            const std::size_t shown = output_.size();
            press(key);
            const bool may_show_nothing = key == "\b" || key == "\x7f";
            const auto until = clock_type::now() + (may_show_nothing ? pause_between_keys : patience);
            while (output_.size() == shown && clock_type::now() < until) {
                drain(10);
            }
            if (!may_show_nothing && output_.size() == shown) {
                ADD_FAILURE() << "no echo for key " << static_cast<int>(lead);
            }
            i += length;
        }
    }

    // Each burst in one write, as a terminal sends a key's escape sequence,
    // then a wait until it shows or, for a key that shows nothing, a pause.
    void type_bursts(const std::vector<std::string>& bursts) {
        for (const std::string& burst : bursts) {
            const std::size_t shown = output_.size();
            press(burst);
            const auto until = clock_type::now() + pause_between_keys;
            while (output_.size() == shown && clock_type::now() < until) {
                drain(10);
            }
        }
    }

    // The output so far, once it has stopped coming.
    const std::string& output_so_far() {
        const auto until = clock_type::now() + pause_between_keys;
        while (clock_type::now() < until) drain(10);
        return output_;
    }

    void press(const std::string& key) {
        if (write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
            ADD_FAILURE() << "cannot type";
        }
    }

    // The terminal's foreground to the shell (b) or to the program (f).
    void give_foreground(char to) {
        if (write(command_, &to, 1) != 1) ADD_FAILURE() << "cannot ask the session leader";
        const pid_t group = to == 'f' ? program_ : leader_;
        if (!wait_until([&] { return tcgetpgrp(master_) == group; })) {
            ADD_FAILURE() << "the foreground never changed";
        }
    }

    // What the shell writes while the program is stopped, on the terminal.
    void shell_writes(const std::string& text) {
        if (write(slave_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            ADD_FAILURE() << "cannot write as the shell";
        }
    }

    // The program's wait status, -1 when it never ended.
    int wait_for_end() {
        int status = -1;
        if (direct_) {
            const bool ended = wait_until([&] { return waitpid(program_, &status, WNOHANG) == program_; });
            if (!ended) return -1;
            ended_ = true;
            forget_faked_clock(program_);
            return status;
        }
        if (read_report(&status, sizeof status)) {
            ended_ = true;
            return status;
        }
        return -1;
    }

    screen final_screen() { return render(final_output()); }

    // Everything the program wrote, once it has ended: a mark written behind
    // its output on the same terminal comes out after all of it.
    std::string final_output() {
        static const std::string mark = "[end of the run]";
        if (write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) {
            ADD_FAILURE() << "cannot write the mark";
        }
        const auto until = clock_type::now() + patience;
        std::size_t at = std::string::npos;
        while ((at = output_.find(mark)) == std::string::npos && clock_type::now() < until) {
            drain(50);
        }
        EXPECT_NE(at, std::string::npos) << "the output never ended: " << output_;
        return output_.substr(0, at);
    }

private:
    template <typename Condition>
    bool wait_until(Condition condition) {
        const auto until = clock_type::now() + patience;
        while (!condition()) {
            if (clock_type::now() >= until) return false;
            drain(5);
        }
        return true;
    }

    void drain(int milliseconds) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, milliseconds) > 0 && (p.revents & POLLIN) != 0) {
            char chunk[4096];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n > 0) output_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    bool read_report(void* into, std::size_t size) {
        auto* bytes = static_cast<char*>(into);
        std::size_t got = 0;
        const auto until = clock_type::now() + patience;
        while (got < size && clock_type::now() < until) {
            pollfd p{report_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                const ssize_t n = read(report_, bytes + got, size - got);
                if (n <= 0) return false;
                got += static_cast<std::size_t>(n);
            }
            drain(0);  // the program must never wait on a full terminal
        }
        return got == size;
    }

    char process_state() const {
        std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = all.rfind(')');
        return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : '?';
    }

    int master_ = -1;
    int slave_ = -1;
    int report_ = -1;
    int command_ = -1;
    bool direct_ = false;
    pid_t leader_ = -1;
    pid_t program_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string output_;
};

std::vector<std::string> on_1_march_2024() { return faked_clock_command("2024-03-01"); }

std::string describe(const std::string& keys) {
    std::string text;
    for (const char c : keys) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u >= 127) {
            text += "\\x" + std::string(1, "0123456789abcdef"[u >> 4]) + "0123456789abcdef"[u & 15];
        } else {
            text += c;
        }
    }
    return text;
}

// --- typed lines -----------------------------------------------------------

struct typed_case {
    const char* what;
    std::string keys;
    bool carriage_return_as_is;  // the terminal does not turn CR into LF
    std::vector<std::string> rows;
    int bells;
    int exit_code;
};

const std::vector<std::string> answered = {"", prompt + " 15/06/1990", "", answer_106};

const typed_case typed_cases[] = {
    {"a DEL and a Backspace", "15/07\x7f" "6/198\b90\r", false, answered, 0, 106},
    {"Enter as a bare CR", "15/07\x7f" "6/198\b90\r", true, answered, 0, 106},
    {"Enter as LF (Ctrl-J)", "15/06/1990\n", false, answered, 0, 106},
    {"Ctrl-D ends a typed line", "15/06/1990\x04", false, answered, 0, 106},
    {"erasing on an empty line does nothing", "\b\x7f" "15/06/1990\r", false, answered, 0, 106},
    {"a control character is erased whole", "1\x01\b5/06/1990\r", false, answered, 0, 106},
    {"a UTF-8 character is erased whole", "15/06/19\xc3\xa0\x7f" "90\r", false, answered, 0, 106},
    {"17 characters keep 15", "15/06/1990-----12\r", false,
     {"", prompt + " 15/06/1990-----", "", answer_106}, 2, 106},
    {"a character with no room is refused whole", "15/06/1990----\xc3\xa0-\r", false,
     {"", prompt + " 15/06/1990-----", "", answer_106}, 1, 106},
    {"erasing makes room again", "15/06/1990-----7\b-\r", false,
     {"", prompt + " 15/06/1990-----", "", answer_106}, 1, 106},
    {"Ctrl-D on an empty line", "\x04", false, {"", prompt, format_error}, 0, 36},
    {"Enter on an empty line", "\r", false, {"", prompt, format_error}, 0, 36},
    {"Ctrl-A is stored and refused by the check", "15/0\x01" "6/1990\r", false,
     {"", prompt + " 15/0^A6/1990", format_error}, 0, 1},
    // An ESC typed on its own, then "[A": no key's sequence.
    {"an ESC typed before [A is a character", "1\x1b[A\r", false,
     {"", prompt + " 1^[[A", format_error}, 0, 27},
    {"a 4-byte character is erased whole", "15/06/19\xf0\x90\x8d\x88\x7f" "90\r", false, answered,
     0, 106},
    {"a CJK character is erased by two columns", "15/06/1990\xe4\xb8\xad\x7f\r", false, answered,
     0, 106},
    {"a C1 byte is shown, not sent raw", "1\x9b\r", false, {"", prompt + " 1M-^[", format_error},
     0, 155},
    {"a C1 byte is erased whole", "15/06/1990\x9b\x7f\r", false, answered, 0, 106},
};

// Every run on the terminal is under a faked clock.
class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!faked_clock_works()) {
            GTEST_SKIP() << "libfaketime not found (make deps installs faketime)";
        }
    }
};

TEST_F(Terminal, TypedLinesShowAsOnDos) {
    for (const typed_case& c : typed_cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + describe(c.keys));
        terminal_run run(on_1_march_2024(), c.carriage_return_as_is);
        ASSERT_TRUE(run.wait_for_editing());
        const termios during = run.settings();
        // Only the input side: no echo, no line mode; signals stay on and
        // output is processed as before.
        EXPECT_EQ(during.c_lflag & (ECHO | ISIG), static_cast<tcflag_t>(ISIG));
        EXPECT_EQ(during.c_iflag, run.before().c_iflag);
        EXPECT_EQ(during.c_oflag, run.before().c_oflag);
        EXPECT_EQ(during.c_cflag, run.before().c_cflag);

        run.type(c.keys);
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        expect_same_settings(run.settings(), run.before());
        const std::string output = run.final_output();
        const screen shown = render(output);
        EXPECT_EQ(shown.rows, c.rows);
        EXPECT_EQ(shown.bells, c.bells);
        // An answer and a rejection alike leave the cursor on a line of its
        // own for the shell's prompt.
        EXPECT_EQ(output.substr(output.size() - 2), "\r\n");
    }
}

// --- keys that send escape sequences ------------------------------------------

struct key_case {
    const char* what;
    std::vector<std::string> bursts;  // each in one write
    std::vector<std::string> rows;
    int exit_code;
};

const key_case key_cases[] = {
    {"Left erases like Backspace", {"15/06/1990", "9", "\x1b[D", "\x1bOD", "\x1b[1;5D", "90\r"},
     answered, 106},
    {"the other keys are neither stored nor shown",
     {"15/06", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[H", "\x1b[F", "\x1bOH", "\x1bOF", "\x1b[2~",
      "\x1b[3~", "\x1b[5~", "\x1b[6~", "\x1b[1;2C", "/1990\r"},
     answered, 106},
    {"F1 to F12", {"15/06/1990", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~",
                   "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~",
                   "\x1b[[A", "\r"},
     answered, 106},
    {"Left on a full line makes room", {"15/06/1990-----7", "\x1b[D", "\x1b[D--\r"},
     {"", prompt + " 15/06/1990-----", "", answer_106}, 106},
    {"a lone ESC is a character refused with 27", {"1", "\x1b", "\r"},
     {"", prompt + " 1^[", format_error}, 27},
};

TEST_F(Terminal, EditingKeysAreOneKeyEach) {
    for (const key_case& c : key_cases) {
        SCOPED_TRACE(c.what);
        terminal_run run(on_1_march_2024());
        ASSERT_TRUE(run.wait_for_editing());
        run.type_bursts(c.bursts);
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        EXPECT_EQ(run.final_screen().rows, c.rows);
        expect_same_settings(run.settings(), run.before());
    }
}

TEST_F(Terminal, KeysTypedAheadOfTheReadAreKept) {
    run_options options;
    options.typed_ahead = "15/06/19";
    terminal_run run(on_1_march_2024(), options);
    ASSERT_TRUE(run.wait_for_editing());
    run.type("90\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 106);
    // The terminal's own echo of the keys typed ahead, then the program's.
    EXPECT_EQ(run.final_screen().rows,
              (std::vector<std::string>{"15/06/19", prompt + " 15/06/1990", "", answer_106}));
}

// --- interrupted runs ------------------------------------------------------

struct interrupt_case {
    const char* key;  // typed, or nullptr to send the signal with kill
    int signal;
};

std::vector<interrupt_case> interrupt_cases() {
    std::vector<interrupt_case> cases = {
        {"\x03", SIGINT},   // Ctrl-C
        {"\x1c", SIGQUIT},  // Ctrl-backslash
    };
    // Every signal whose default action ends the process, but SIGKILL and
    // the faults of the program's own instructions.
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                             SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
                             SIGPWR, SIGSYS}) {
        cases.push_back({nullptr, signal});
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        cases.push_back({nullptr, signal});
    }
    return cases;
}

TEST_F(Terminal, InterruptedRunGivesTheTerminalBack) {
    for (const interrupt_case& c : interrupt_cases()) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.key != nullptr ? " from a key" : ""));
        terminal_run run({COMPLEANNO_BINARY});
        ASSERT_TRUE(run.wait_for_editing());
        run.type("15/0");
        if (c.key != nullptr) {
            run.press(c.key);
        } else {
            run.signal_program(c.signal);
        }
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        expect_same_settings(run.settings(), run.before());
        EXPECT_EQ(run.final_screen().rows, (std::vector<std::string>{"", prompt + " 15/0"}));
    }
}

TEST_F(Terminal, StopsGiveTheTerminalBackAndResumesTakeItAgain) {
    terminal_run run({COMPLEANNO_BINARY});
    ASSERT_TRUE(run.wait_for_editing());
    const termios editing = run.settings();
    run.type("12/3");
    // Twice Ctrl-Z in the same read, then stops by job-control signals sent
    // from elsewhere.
    for (const int signal : {SIGTSTP, SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(strsignal(signal));
        if (signal == SIGTSTP) {
            run.press("\x1a");
        } else {
            run.signal_program(signal);
        }
        ASSERT_TRUE(run.wait_until_stopped());
        expect_same_settings(run.settings(), run.before());
        run.signal_program(SIGCONT);
        ASSERT_TRUE(run.wait_for_settings(editing));
        expect_same_settings(run.settings(), editing);
    }
    run.type("4/5678\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    expect_same_settings(run.settings(), run.before());
    EXPECT_EQ(run.final_screen().rows,
              (std::vector<std::string>{"", prompt + " 12/34/5678", month_error}));
}

// As a shell does it: Ctrl-Z, the shell's lines, bg (the job reads the
// terminal from the background and stops again, the terminal untouched),
// then fg: the prompt's line drawn again and the editing going on.
TEST_F(Terminal, FgDrawsTheLineAgainAfterTheShellsLines) {
    terminal_run run(on_1_march_2024());
    ASSERT_TRUE(run.wait_for_editing());
    const termios editing = run.settings();
    run.type("15/0");
    run.press("\x1a");
    ASSERT_TRUE(run.wait_until_stopped());
    run.give_foreground('b');
    run.shell_writes("\r\n[1]+  Stopped    compleanno\r\n$ bg\r\n");
    run.signal_program(SIGCONT);
    ASSERT_TRUE(run.wait_until_stopped());
    expect_same_settings(run.settings(), run.before());

    run.shell_writes("$ fg\r\ncompleanno\r\n");
    run.give_foreground('f');
    run.signal_program(SIGCONT);
    ASSERT_TRUE(run.wait_for_settings(editing));
    run.type("6/1990\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 106);
    expect_same_settings(run.settings(), run.before());
    EXPECT_EQ(run.final_screen().rows,
              (std::vector<std::string>{"", prompt + " 15/0", "[1]+  Stopped    compleanno", "$ bg",
                                        "$ fg", "compleanno", prompt + " 15/06/1990", "",
                                        answer_106}));
}

// compleanno &: the read stops the job, the terminal never changes, and
// kill %1 (SIGTERM, then SIGCONT) ends it.
TEST_F(Terminal, BackgroundJobLeavesTheTerminalAloneAndEndsOnKill) {
    run_options options;
    options.in_background = true;
    terminal_run run({COMPLEANNO_BINARY}, options);
    ASSERT_TRUE(run.wait_until_stopped());
    expect_same_settings(run.settings(), run.before());
    run.signal_program(SIGTERM);
    run.signal_program(SIGCONT);
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    expect_same_settings(run.settings(), run.before());
}

// compleanno as the session leader (ssh -t, xterm -e): its group is
// orphaned and the system drops Ctrl-Z; the editing goes on, in its mode.
TEST_F(Terminal, CtrlZThatCannotStopKeepsTheEditing) {
    run_options options;
    options.session_leader = true;
    terminal_run run(on_1_march_2024(), options);
    ASSERT_TRUE(run.wait_for_editing());
    const termios editing = run.settings();
    run.type("15/0");
    run.press("\x1a");
    run.type_bursts({""});  // a pause
    ASSERT_TRUE(run.wait_for_settings(editing));
    run.type("6/1990-----12\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 106);
    expect_same_settings(run.settings(), run.before());
    const screen shown = run.final_screen();
    EXPECT_EQ(shown.rows, (std::vector<std::string>{"", prompt + " 15/06/1990-----", "", answer_106}));
    EXPECT_EQ(shown.bells, 2);
}

TEST_F(Terminal, SuspendGivesTheTerminalBackAndResumeTakesItAgain) {
    terminal_run run({COMPLEANNO_BINARY});
    ASSERT_TRUE(run.wait_for_editing());
    const termios editing = run.settings();
    run.type("12/3");
    run.press("\x1a");  // Ctrl-Z
    ASSERT_TRUE(run.wait_until_stopped());
    expect_same_settings(run.settings(), run.before());

    run.signal_program(SIGCONT);
    ASSERT_TRUE(run.wait_for_settings(editing));
    expect_same_settings(run.settings(), editing);
    run.type("4/5678\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    expect_same_settings(run.settings(), run.before());
    EXPECT_EQ(run.final_screen().rows,
              (std::vector<std::string>{"", prompt + " 12/34/5678", month_error}));
}

}  // namespace
