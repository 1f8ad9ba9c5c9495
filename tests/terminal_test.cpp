// SPDX-License-Identifier: MIT
// The real binary on a pseudo-terminal, typed at as a person would, key by
// key once the program waits for keys. What counts is what the screen shows
// (the output rendered: CR, LF, BS, BEL), the way the run ended, and the
// terminal's settings before, during and after.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/process.hpp"
#include "tests/screen.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// Long enough for a loaded machine and a sanitized build; only a failing
// test ever waits this long.
constexpr auto patience = std::chrono::seconds(20);

const std::string prompt = "Dammi la tua data di nascita (gg/mm/aaaa):";
const std::string format_error = "Errore di formato: i separatori ammessi sono /*() x=:-";
const std::string month_error = "Errore: il mese deve essere compreso tra 1 e 12";
const std::string answer_106 = "Il tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri!";
// Under LC_ALL=C.UTF-8, as every run here.
const std::string read_error = "compleanno: impossibile leggere lo standard input: Input/output error";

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
    // A combining mark joins the cell before it, a wide one's too, and
    // leaves with it.
    EXPECT_EQ(render("e\xcc\x81x\b\b-").rows, (std::vector<std::string>{"-x"}));
    EXPECT_EQ(render("\xe4\xb8\xad\xcd\xaf\b\b-").rows, (std::vector<std::string>{"-"}));
    // U+0370, just past the marks, takes a cell of its own.
    EXPECT_EQ(render("e\xcd\xb0\b-").rows, (std::vector<std::string>{"e-"}));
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
enum class sigttin_start { at_default, ignored, blocked };

struct run_options {
    bool carriage_return_as_is = false;  // the terminal does not turn CR into LF
    bool read_timer_set = false;         // stty min 0 time 5 before the start
    std::string typed_ahead;             // typed before the program starts
    bool in_background = false;          // started as with &: the shell keeps the terminal
    bool session_leader = false;         // the program itself leads the session (ssh -t, xterm -e)
    // The program leads the session, as above, while another process group
    // holds the terminal's foreground: an orphaned background job.
    bool orphaned_background = false;
    sigttin_start sigttin = sigttin_start::at_default;  // as the program inherits it
    bool sighup_ignored = false;         // as under nohup
    // The terminal is the program's standard input only, not its controlling
    // terminal (it has none).
    bool not_controlling = false;
    // Standard output and standard error are pipes that the test reads
    // (output() and errors()); the terminal is standard input only.
    bool output_to_pipes = false;
    bool output_held = false;            // the terminal's output stopped, as by Ctrl-S
    // Standard output this file instead, made afresh (with output_to_pipes,
    // standard error still the test's pipe; otherwise the terminal).
    std::string output_file;
    std::string preload;                 // LD_PRELOAD for the program
    // For SIGNALS_IN_ECHO_LIBRARY: the signals raised while the echo of
    // Enter is written, their numbers separated by commas.
    std::string echo_signals;
    std::string locale = "C.UTF-8";      // LC_ALL; empty for no locale at all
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
//
// Every wait is for an event: a setting of the terminal, an echo, the
// program back in its wait for a key, a stop, the end. A signal goes only
// to a process whose pid the run holds.
class terminal_run {
public:
    explicit terminal_run(const std::vector<std::string>& argv, bool carriage_return_as_is = false)
        : terminal_run(argv, with_carriage_return(carriage_return_as_is)) {}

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
        if (options.read_timer_set) {
            termios t{};
            tcgetattr(slave_, &t);
            t.c_cc[VMIN] = 0;
            t.c_cc[VTIME] = 5;
            tcsetattr(slave_, TCSANOW, &t);
        }
        tcgetattr(slave_, &before_);
        if (!options.typed_ahead.empty()) press(options.typed_ahead);
        if (options.output_held) tcflow(slave_, TCOOFF);

        int report[2];
        int command[2];
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        if (pipe2(report, O_CLOEXEC) != 0 || pipe2(command, O_CLOEXEC) != 0 ||
            (options.output_to_pipes && (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0))) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::vector<std::string> args = argv;
        std::vector<char*> argp;
        argp.reserve(args.size() + 1);
        for (std::string& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);

        const auto start_program = [&argp, &options] {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // A UTF-8 terminal, and the locale that says so, unless asked.
            for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
            if (!options.locale.empty()) setenv("LC_ALL", options.locale.c_str(), 1);
            if (!options.preload.empty()) preload_library(options.preload);
            if (!options.echo_signals.empty()) {
                setenv("COMPLEANNO_ECHO_SIGNALS", options.echo_signals.c_str(), 1);
            }
            // In a sanitized build, the faults are the program's to handle,
            // not the sanitizer's.
            const char* asan = getenv("ASAN_OPTIONS");
            const std::string faults_to_the_program =
                std::string(asan != nullptr ? asan : "") +
                ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
            setenv("ASAN_OPTIONS", faults_to_the_program.c_str(), 1);
            // Every signal at its default and let through, whatever the test
            // was started with (a background job of a shell ignores SIGINT),
            // but as the options ask.
            for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
            if (options.sighup_ignored) std::signal(SIGHUP, SIG_IGN);
            if (options.sigttin == sigttin_start::ignored) std::signal(SIGTTIN, SIG_IGN);
            sigset_t mask;
            sigemptyset(&mask);
            if (options.sigttin == sigttin_start::blocked) sigaddset(&mask, SIGTTIN);
            sigprocmask(SIG_SETMASK, &mask, nullptr);
            execvp(argp[0], argp.data());
            _exit(127);
        };
        const auto take_terminal_for = [](pid_t group) {
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(0, group);
            signal(SIGTTOU, SIG_DFL);
        };
        // The foreground holder is left to the run to end; as the subreaper
        // it becomes the run's child when its parent, the program, ends.
        if (options.orphaned_background) prctl(PR_SET_CHILD_SUBREAPER, 1);
        leader_ = fork();
        if (leader_ == 0) {
            // The terminal's other side is the test's alone, so that a hang
            // up is the test's to make; and nothing outlives the test.
            close(master_);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setsid();
            if (!options.not_controlling) ioctl(slave_, TIOCSCTTY, 0);
            // The session leader outlives a hang-up, to report how the
            // program ended.
            signal(SIGHUP, SIG_IGN);
            dup2(slave_, 0);
            dup2(options.output_to_pipes ? out[1] : slave_, 1);
            dup2(options.output_to_pipes ? err[1] : slave_, 2);
            if (!options.output_file.empty()) {
                const int file = open(options.output_file.c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (file < 0 || dup2(file, 1) != 1) _exit(126);
            }
            if (options.orphaned_background) {
                const pid_t holder = fork();
                if (holder == 0) {
                    setpgid(0, 0);
                    for (;;) pause();
                }
                setpgid(holder, holder);
                take_terminal_for(holder);
                (void)!write(report[1], &holder, sizeof holder);
            }
            if (options.session_leader || options.orphaned_background) start_program();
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
        piped_ = options.output_to_pipes;
        if (options.output_to_pipes) {
            close(out[1]);
            close(err[1]);
            out_ = out[0];
            err_ = err[0];
        }
        report_ = report[0];
        command_ = command[1];
        if (leader_ < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return;
        }
        if (options.orphaned_background && !read_report(&holder_, sizeof holder_)) {
            ADD_FAILURE() << "the foreground holder's pid never came";
            holder_ = -1;
        }
        if (options.session_leader || options.orphaned_background) {
            program_ = leader_;
            direct_ = true;
            leader_ = -1;
            return;
        }
        if (!read_report(&program_, sizeof program_) || program_ <= 0) {
            ADD_FAILURE() << "the program's pid never came";
            program_ = -1;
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
        if (holder_ > 0) {
            kill(holder_, SIGKILL);
            waitpid(holder_, nullptr, 0);
        }
        for (const int fd : {report_, command_, master_, slave_, out_, err_}) {
            if (fd >= 0) close(fd);
        }
    }

    terminal_run(const terminal_run&) = delete;
    terminal_run& operator=(const terminal_run&) = delete;

    const termios& before() const { return before_; }

    // Sends signal to the program, and to nothing else: with no pid of it
    // held (-1), kill would reach every process this one may signal.
    void signal_program(int signal) const {
        if (program_ > 0) {
            kill(program_, signal);
        } else {
            ADD_FAILURE() << "no program to send signal " << signal << " to";
        }
    }

    // Sends signal to the program's process group, whose id is the
    // program's pid: the program and what it started.
    void signal_group(int signal) const {
        if (program_ > 0) {
            kill(-program_, signal);
        } else {
            ADD_FAILURE() << "no group to send signal " << signal << " to";
        }
    }

    termios settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // The terminal's settings changed from outside, as stty or a shell
    // changes them.
    void change_settings(const termios& t) {
        if (tcsetattr(slave_, TCSANOW, &t) != 0) ADD_FAILURE() << "tcsetattr: " << std::strerror(errno);
    }

    // Until the program has taken the terminal out of its line mode and
    // shown the prompt, and the echo of what was typed ahead: from then on it
    // reads key by key, and the next output is a key's echo.
    bool wait_for_editing(const std::string& typed_ahead = "") {
        return wait_until([&] {
            return (settings().c_lflag & ICANON) == 0 &&
                   output_.ends_with(prompt + " " + typed_ahead);
        });
    }

    // Until the terminal is out of its line mode, shown or not.
    bool wait_for_line_mode_off() {
        return wait_until([this] { return (settings().c_lflag & ICANON) == 0; });
    }

    bool wait_for_settings(const termios& expected) {
        return wait_until([&] {
            const termios now = settings();
            return now.c_lflag == expected.c_lflag && now.c_iflag == expected.c_iflag;
        });
    }

    // Until what the program has written so far ends with text.
    bool wait_for_output(const std::string& text) {
        return wait_until([&] { return output_.ends_with(text); });
    }

    bool wait_until_stopped() {
        return wait_until([this] { return process_state() == 'T'; });
    }

    // Once the program sleeps in its wait for a key with nothing left to
    // read: the times it has gone to sleep so far, for wait_for_key_taken.
    long idle_sleeps() {
        if (!wait_until([&] { return waiting_for_key() && unread() == 0; })) {
            ADD_FAILURE() << "the program never waited for a key";
        }
        return sleeps();
    }

    long sleeps() const {
        const std::string status = proc("status");
        const std::string field = "\nvoluntary_ctxt_switches:";
        const std::size_t at = status.find(field);
        return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + field.size(), nullptr, 10);
    }

    // Until the program, after sleeps_before, has gone through what came
    // (keys, signals) and sleeps again in its wait for a key with nothing
    // left to read, or has ended: for a key that shows nothing, the event
    // that it was taken.
    bool wait_for_key_taken(long sleeps_before) {
        return wait_until([&] {
            const char state = process_state();
            return state == 'Z' || state == '?' ||  // the line ended the run
                   (sleeps() > sleeps_before && waiting_for_key() && unread() == 0);
        });
    }

    // Until the program, after sleeps_before, has gone to sleep again in a
    // write that cannot go on: its echo, held as by Ctrl-S.
    bool wait_for_held_echo(long sleeps_before) {
        return wait_until([&] {
            return sleeps() > sleeps_before && process_state() == 'S' &&
                   proc("syscall").starts_with(std::to_string(SYS_write) + " ");
        });
    }

    // One key after the other, each once the one before has shown (or, for
    // an erase that may show nothing, been taken): a key that raises a
    // signal afterwards cannot overtake them.
    void type(const std::string& keys) {
        std::size_t i = 0;
        while (i < keys.size()) {
            std::size_t length = 1;
            const auto lead = static_cast<unsigned char>(keys[i]);
            if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            const std::string key = keys.substr(i, length);
            const bool may_show_nothing = key == "\b" || key == "\x7f";
            const std::size_t shown = output_.size();
            const long before = may_show_nothing ? idle_sleeps() : 0;
            press(key);
            if (may_show_nothing) {
                if (!wait_for_key_taken(before)) ADD_FAILURE() << "key " << int{lead} << " never taken";
            } else if (!wait_until([&] { return output_.size() > shown; })) {
                ADD_FAILURE() << "no echo for key " << int{lead};
            }
            i += length;
        }
    }

    // Each burst in one write, as a terminal sends a key's escape sequence,
    // then a wait until it is taken; an ESC that ends a burst shows only
    // once the editor stops waiting for the rest of a sequence, and that
    // echo is waited for.
    void type_bursts(const std::vector<std::string>& bursts) {
        for (const std::string& burst : bursts) {
            const std::size_t shown = output_.size();
            const long before = idle_sleeps();
            press(burst);
            const bool ok = !burst.empty() && burst.back() == '\x1b'
                                ? wait_until([&] { return output_.size() > shown; })
                                : wait_for_key_taken(before);
            if (!ok) ADD_FAILURE() << "burst never taken: " << burst.size() << " bytes";
        }
    }

    void press(const std::string& key) {
        if (write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
            ADD_FAILURE() << "cannot type";
        }
    }

    // The terminal's output held, as by Ctrl-S, and going again after it
    // (or after output_held), as by Ctrl-Q.
    void hold_output() { tcflow(slave_, TCOOFF); }
    void release_output() { tcflow(slave_, TCOON); }

    // The terminal hangs up: its other side closes, as when the window is
    // closed or the line drops.
    void hang_up() {
        close(master_);
        master_ = -1;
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
            if (program_ <= 0) return -1;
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
        std::size_t at = std::string::npos;
        wait_until([&] { return (at = output_.find(mark)) != std::string::npos; });
        EXPECT_NE(at, std::string::npos) << "the output never ended: " << output_;
        return output_.substr(0, at);
    }

    // With output_to_pipes, once the program has ended: all it wrote to
    // standard output, and to standard error.
    const std::string& output() {
        wait_until([&] { return out_ < 0 && err_ < 0; });
        return output_;
    }
    const std::string& errors() {
        wait_until([&] { return out_ < 0 && err_ < 0; });
        return errors_;
    }

private:
    static run_options with_carriage_return(bool as_is) {
        run_options options;
        options.carriage_return_as_is = as_is;
        return options;
    }

    template <typename Condition>
    bool wait_until(Condition condition) {
        const auto until = clock_type::now() + patience;
        while (!condition()) {
            if (clock_type::now() >= until) return false;
            drain(5);
        }
        return true;
    }

    // Whatever has come from the terminal and the pipes, waiting up to
    // milliseconds for something. With output_to_pipes, what the terminal
    // shows (only what the shell or the terminal itself writes) is not kept.
    void drain(int milliseconds) {
        pollfd p[3] = {{master_, POLLIN, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (poll(p, 3, milliseconds) <= 0) return;
        char chunk[4096];
        if ((p[0].revents & POLLIN) != 0) {
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n > 0 && !piped_) output_.append(chunk, static_cast<std::size_t>(n));
        }
        for (const auto& [at, into] : {std::pair{1, &output_}, std::pair{2, &errors_}}) {
            int& fd = at == 1 ? out_ : err_;
            if (p[at].revents == 0 || fd < 0) continue;
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) {
                into->append(chunk, static_cast<std::size_t>(n));
            } else {
                close(fd);
                fd = -1;
            }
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

    // A file of the program's in /proc; empty once the program is gone (a
    // read may then fail half way, with ESRCH).
    std::string proc(const char* file) const {
        const int fd = open(("/proc/" + std::to_string(program_) + "/" + file).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        std::string all;
        char chunk[4096];
        ssize_t n = 0;
        while ((n = read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
        close(fd);
        return n < 0 ? std::string() : all;
    }

    char process_state() const {
        if (program_ <= 0) return '?';
        const std::string all = proc("stat");
        const std::size_t close = all.rfind(')');
        return close != std::string::npos && close + 2 < all.size() ? all[close + 2] : '?';
    }

    // The bytes typed that the program has not read yet.
    int unread() const {
        int count = 0;
        return ioctl(slave_, FIONREAD, &count) == 0 ? count : -1;
    }

    // Asleep in ppoll, the one place the program waits for a key. Where the
    // system does not show the call (no /proc/PID/syscall, or no right to
    // read it), asleep is the best sign there is.
    bool waiting_for_key() const {
        if (program_ <= 0 || process_state() != 'S') return false;
        const std::string call = proc("syscall");
        return call.empty() || call.starts_with(std::to_string(SYS_ppoll) + " ");
    }

    int master_ = -1;
    int slave_ = -1;
    int report_ = -1;
    int command_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool piped_ = false;
    bool direct_ = false;
    pid_t leader_ = -1;
    pid_t program_ = -1;
    pid_t holder_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string output_;
    std::string errors_;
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
    // The cursor is looked at again: the erase took both columns back.
    {"a CJK character erased, then more typed", "15/06/19\xe4\xb8\xad\x7f" "90\r", false, answered,
     0, 106},
    {"a C1 byte is shown, not sent raw", "1\x9b\r", false, {"", prompt + " 1M-^[", format_error},
     0, 155},
    {"a C1 byte is erased whole", "15/06/1990\x9b\x7f\r", false, answered, 0, 106},
    {"a 4-byte character erased and typed again", "1/1/19\xf0\x90\x8d\x88\x7f\xf0\x90\x8d\x88\r",
     false, {"", prompt + " 1/1/19\xf0\x90\x8d\x88", format_error}, 0, 0xF0},
    {"a 4-byte character erased twice over", "1\xf0\x90\x8d\x88\x7f\xf0\x90\x8d\x88\x7f" "5/06/1990\r",
     false, answered, 0, 106},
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
    ASSERT_TRUE(run.wait_for_editing(options.typed_ahead));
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
    // Every signal whose default action ends the process, but SIGKILL; the
    // faults too, as another process sends them (kill -SEGV).
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                             SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
                             SIGPWR, SIGSYS, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) {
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
struct redraw_case {
    const char* what;
    std::string before_stop;  // typed before Ctrl-Z
    std::string after_fg;     // typed after fg
    std::string shown_at_stop;
};

const redraw_case redraw_cases[] = {
    {"ASCII", "15/0", "6/1990\r", " 15/0"},
    {"a 4-byte character, erased after fg", "15/0\xf0\x90\x8d\x88", "\x7f" "6/1990\r",
     " 15/0\xf0\x90\x8d\x88"},
    {"a CJK character, erased after fg", "15/0\xe4\xb8\xad", "\x7f" "6/1990\r", " 15/0\xe4\xb8\xad"},
};

TEST_F(Terminal, FgDrawsTheLineAgainAfterTheShellsLines) {
    for (const redraw_case& c : redraw_cases) {
        SCOPED_TRACE(c.what);
        terminal_run run(on_1_march_2024());
        ASSERT_TRUE(run.wait_for_editing());
        const termios editing = run.settings();
        run.type(c.before_stop);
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
        run.type(c.after_fg);
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 106);
        expect_same_settings(run.settings(), run.before());
        EXPECT_EQ(run.final_screen().rows,
                  (std::vector<std::string>{"", prompt + c.shown_at_stop,
                                            "[1]+  Stopped    compleanno", "$ bg", "$ fg",
                                            "compleanno", prompt + " 15/06/1990", "", answer_106}));
    }
}

// A SIGCONT that comes while the echo of Enter is held (Ctrl-S, Enter,
// kill -CONT): the terminal was never stopped, so it is still the
// editor's, and the run gives it back whether it ends by Ctrl-Q or by a
// SIGTERM that comes while the echo is still held.
TEST_F(Terminal, ResumeWhileTheEchoIsHeldStillGivesTheTerminalBack) {
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "then SIGTERM" : "then Ctrl-Q");
        terminal_run run(on_1_march_2024());
        ASSERT_TRUE(run.wait_for_editing());
        const termios editing = run.settings();
        run.type("15/06/1990");
        long before = run.idle_sleeps();
        run.hold_output();
        run.press("\r");
        ASSERT_TRUE(run.wait_for_held_echo(before));
        before = run.sleeps();
        run.signal_program(SIGCONT);
        // Woken, and asleep in the same write again, in the editor's mode.
        ASSERT_TRUE(run.wait_for_held_echo(before));
        expect_same_settings(run.settings(), editing);
        if (terminated) {
            run.signal_program(SIGTERM);
        } else {
            run.release_output();
        }
        const int status = run.wait_for_end();
        run.release_output();
        if (terminated) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
            EXPECT_EQ(WEXITSTATUS(status), 106);
        }
        expect_same_settings(run.settings(), run.before());
        const std::vector<std::string> ended_by_sigterm = {"", prompt + " 15/06/1990"};
        EXPECT_EQ(run.final_screen().rows, terminated ? ended_by_sigterm : answered);
    }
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

// compleanno &, then bg twice (a SIGCONT while still in the background):
// each resume in the background asks for a stop again, the terminal never
// touched; fg then takes it and the line is edited.
TEST_F(Terminal, EachResumeInTheBackgroundStopsAgainUntilFg) {
    run_options options;
    options.in_background = true;
    terminal_run run(on_1_march_2024(), options);
    ASSERT_TRUE(run.wait_until_stopped());
    for (int resume = 0; resume < 2; ++resume) {
        SCOPED_TRACE(resume);
        run.signal_program(SIGCONT);
        ASSERT_TRUE(run.wait_until_stopped());
        expect_same_settings(run.settings(), run.before());
    }
    run.give_foreground('f');
    run.signal_program(SIGCONT);
    ASSERT_TRUE(run.wait_for_editing());
    run.type("15/06/1990\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 106);
    expect_same_settings(run.settings(), run.before());
    EXPECT_EQ(run.final_screen().rows, answered);
}

// compleanno run by a script in the background: the script and the
// program are one process group, one job. The read in the background stops
// the whole group, as a read of the terminal stops it, not the program
// alone, so the shell sees its job stopped; kill %1 ends it.
TEST_F(Terminal, BackgroundStopStopsTheWholeGroup) {
    run_options options;
    options.in_background = true;
    terminal_run run({"sh", "-c", "\"$0\"; echo after", COMPLEANNO_BINARY}, options);
    // The script, the group's leader, stopped too.
    const bool stopped = run.wait_until_stopped();
    expect_same_settings(run.settings(), run.before());
    run.signal_group(stopped ? SIGTERM : SIGKILL);
    run.signal_group(SIGCONT);
    const int status = run.wait_for_end();
    ASSERT_TRUE(stopped) << "the script never stopped";
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(run.final_output().find("after"), std::string::npos);
    expect_same_settings(run.settings(), run.before());
}

// Keys typed after the line's Enter, in the same write (ls and Enter,
// typed ahead of the shell's next prompt): the program takes nothing past
// its Enter and gives the terminal back without dropping them, so the
// shell reads them as its next line.
TEST_F(Terminal, KeysTypedAfterEnterAreLeftForTheShell) {
    for (const std::string enter : {"\r", "\n", "\x04"}) {
        SCOPED_TRACE(describe(enter));
        terminal_run run({"sh", "-c", "\"$0\"; IFS= read -r next; printf '[%s]' \"$next\"",
                          COMPLEANNO_BINARY});
        ASSERT_TRUE(run.wait_for_editing());
        run.press("1z" + enter + "ls\r");
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        expect_same_settings(run.settings(), run.before());
        EXPECT_EQ(run.final_screen().rows,
                  (std::vector<std::string>{"", prompt + " 1z", format_error, "[ls]"}));
    }
}

// Standard input the terminal and standard output a file, and the read
// cannot go on (in the background with no stop to be had, or a hang-up):
// the line the program ends on a terminal is not written to the file,
// which holds what the run showed before the read and no byte more.
TEST_F(Terminal, ReadThatCannotGoOnAddsNothingToAFile) {
    const std::string file = testing::TempDir() + "compleanno-output-" + std::to_string(getpid());
    for (const bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "a hang-up" : "in the background, SIGTTIN ignored");
        run_options options;
        options.output_file = file;
        options.in_background = !hang_up;
        options.sigttin = hang_up ? sigttin_start::at_default : sigttin_start::ignored;
        terminal_run run({COMPLEANNO_BINARY}, options);
        if (hang_up) {
            ASSERT_TRUE(run.wait_for_line_mode_off());
            run.hang_up();
        }
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 74);
        std::string written;
        if (FILE* f = std::fopen(file.c_str(), "rb")) {
            for (int c = 0; (c = std::fgetc(f)) != EOF;) written += static_cast<char>(c);
            std::fclose(f);
        }
        EXPECT_EQ(describe(written), describe("\r\n" + prompt + " "));
    }
    std::remove(file.c_str());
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
    const long before = run.idle_sleeps();
    run.press("\x1a");
    // The stop dropped, the program waits for keys again, in its mode.
    ASSERT_TRUE(run.wait_for_key_taken(before));
    expect_same_settings(run.settings(), editing);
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

// The bytes as the terminal gets them (ONLCR makes each LF a CR LF), whole:
// the screen alone would not show an empty line more at the end.
std::string through_onlcr(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(Terminal, ExactBytesOfARun) {
    const struct {
        const char* what;
        std::string keys;
        std::string bytes;  // as the program writes them
        int exit_code;
    } cases[] = {
        {"an answer", "15/06/1990\r", "\r\n" + prompt + " 15/06/1990\r\r\n\r\n" + answer_106 + "\r\n",
         106},
        {"a rejection, its line ended", "15/06/19a0\r",
         "\r\n" + prompt + " 15/06/19a0\r\r\n" + format_error + "\r\n", 97},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        terminal_run run(on_1_march_2024());
        ASSERT_TRUE(run.wait_for_editing());
        run.type(c.keys);
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        EXPECT_EQ(describe(run.final_output()), describe(through_onlcr(c.bytes)));
    }
}

// Keys typed the moment the prompt shows, all at once, reach the editor,
// not the terminal's own line mode (where DEL would erase unseen and Ctrl-D
// end the input). With the terminal's output held, as by Ctrl-S, the
// terminal must be out of its line mode before the prompt can show at all.
TEST_F(Terminal, KeysTypedTheMomentThePromptShowsAreTheEditors) {
    const struct {
        const char* what;
        std::string keys;
        std::vector<std::string> rows;
        int exit_code;
    } cases[] = {
        {"Ctrl-D on an empty line", "\x04", {"", prompt, format_error}, 36},
        {"a DEL and a Backspace", "15/07\x7f" "6/198\b90\r", answered, 106},
        {"erasing on an empty line does nothing", "\b\x7f" "15/06/1990\r", answered, 106},
    };
    for (const auto& c : cases) for (const bool held : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (held ? ", typed while the output is held"
                                                 : ", typed as the prompt shows"));
        run_options options;
        options.output_held = held;
        terminal_run run(on_1_march_2024(), options);
        if (held) {
            ASSERT_TRUE(run.wait_for_line_mode_off());
        } else {
            ASSERT_TRUE(run.wait_for_output(prompt + " "));
        }
        run.press(c.keys);
        if (held) run.release_output();
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        expect_same_settings(run.settings(), run.before());
        const screen shown = run.final_screen();
        EXPECT_EQ(shown.rows, c.rows);
        EXPECT_EQ(shown.bells, 0);
    }
}

// A terminal whose settings cannot be changed is read in its own line
// mode: its echo is the only one, and the settings stay as they were.
TEST_F(Terminal, TerminalThatKeepsItsLineModeEchoesTheLineOnce) {
    run_options options;
    options.preload = REFUSE_TCSETATTR_LIBRARY;
    terminal_run run({COMPLEANNO_BINARY}, options);
    ASSERT_TRUE(run.wait_for_output(prompt + " "));
    expect_same_settings(run.settings(), run.before());
    run.type("15/06/19a0\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 97);
    expect_same_settings(run.settings(), run.before());
    // The terminal's echo, Enter as a line feed, then the program's line
    // break and the rejection.
    EXPECT_EQ(describe(run.final_output()),
              describe(through_onlcr("\r\n" + prompt + " 15/06/19a0\n\r\n" + format_error + "\r\n")));
}

// A terminal kept in its own line mode, which does not turn CR into LF:
// a CR ends the program's line, and the byte after it is not read, since
// it could not be given back; the LF stays for the shell, an empty line.
TEST_F(Terminal, TerminalInItsLineModeLeavesTheByteAfterACr) {
    run_options options;
    options.preload = REFUSE_TCSETATTR_LIBRARY;
    options.carriage_return_as_is = true;
    terminal_run run({"sh", "-c", "\"$0\"; IFS= read -r next; printf '[%s]' \"$next\"",
                      COMPLEANNO_BINARY},
                     options);
    ASSERT_TRUE(run.wait_for_output(prompt + " "));
    run.press("1z\r\nls\n");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string output = run.final_output();
    EXPECT_NE(output.find(through_onlcr(format_error + "\r\n[]")), std::string::npos) << describe(output);
}

// Standard input a terminal that is not the controlling one (the program
// has none, as under setsid with a terminal given as input): no job control
// applies, the line is edited, and the settings come back.
TEST_F(Terminal, TerminalThatIsNotTheControllingOneIsEdited) {
    run_options options;
    options.not_controlling = true;
    terminal_run run(on_1_march_2024(), options);
    ASSERT_TRUE(run.wait_for_editing());
    run.type("15/07\x7f" "6/1990\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 106);
    expect_same_settings(run.settings(), run.before());
    EXPECT_EQ(run.final_screen().rows, answered);
}

// In the background where no stop can happen, a read of the terminal fails
// with EIO (cat ends there): so does the program's, with the read error
// line and 74, the terminal untouched.
TEST_F(Terminal, BackgroundRunThatCannotStopEndsWithTheReadError) {
    const struct {
        const char* what;
        sigttin_start sigttin;
        bool orphaned;
    } cases[] = {
        {"SIGTTIN ignored", sigttin_start::ignored, false},
        {"SIGTTIN blocked", sigttin_start::blocked, false},
        {"an orphaned process group", sigttin_start::at_default, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_options options;
        options.sigttin = c.sigttin;
        options.in_background = !c.orphaned;
        options.orphaned_background = c.orphaned;
        terminal_run run({COMPLEANNO_BINARY}, options);
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 74);
        expect_same_settings(run.settings(), run.before());
        EXPECT_EQ(describe(run.final_output()),
                  describe(through_onlcr("\r\n" + prompt + " \r\n" + read_error + "\n")));
    }
}

// The terminal hangs up with a line half typed. The system sends SIGHUP to
// the session's leader only (a shell passes it on to its jobs): the
// program leading its own session ends by it. Otherwise, or under nohup,
// the input can no longer be read: no answer, the read error line on
// standard error, which can still take it here, and 74.
// Standard output a full device, standard input the terminal: the first
// echo (the prompt's) fails, and the run ends with the write error, the
// terminal given back.
TEST_F(Terminal, EchoThatCannotBeWrittenEndsWithTheWriteError) {
    run_options options;
    options.output_to_pipes = true;
    options.output_file = "/dev/full";
    terminal_run run(on_1_march_2024(), options);
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 74);
    EXPECT_EQ(run.errors().rfind("compleanno: impossibile scrivere sullo standard output: ", 0), 0u)
        << run.errors();
    EXPECT_EQ(run.output(), "");
    expect_same_settings(run.settings(), run.before());
}

TEST_F(Terminal, HangUpIsAnInputThatCannotBeRead) {
    const struct {
        const char* what;
        bool nohup;
        bool session_leader;
        int signal;  // 0: ends with 74
    } cases[] = {
        {"under nohup", true, false, 0},
        {"SIGHUP at its default, not sent", false, false, 0},
        {"SIGHUP at its default, to the session leader", false, true, SIGHUP},
        {"under nohup, the session leader", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_options options;
        options.sighup_ignored = c.nohup;
        options.session_leader = c.session_leader;
        options.output_to_pipes = true;
        terminal_run run(on_1_march_2024(), options);
        ASSERT_TRUE(run.wait_for_editing());
        run.type("15/0");
        run.hang_up();
        const int status = run.wait_for_end();
        if (c.signal == 0) {
            ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
            EXPECT_EQ(WEXITSTATUS(status), 74);
            EXPECT_EQ(run.errors(), read_error + "\n");
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
            EXPECT_EQ(run.errors(), "");
        }
        EXPECT_EQ(describe(run.output()), describe("\r\n" + prompt + " 15/0"));
    }
}

// Settings changed while the program is stopped (stty at a shell's
// prompt between Ctrl-Z and fg): they are the ones in force when it
// resumes, so it edits on them and gives them back at its end. Here Ctrl-X
// becomes the interrupt key and output LFs stay bare.
TEST_F(Terminal, SettingsChangedWhileStoppedAreEditedOnAndGivenBack) {
    terminal_run run({COMPLEANNO_BINARY});
    ASSERT_TRUE(run.wait_for_editing());
    run.type("12/3");
    run.press("\x1a");
    ASSERT_TRUE(run.wait_until_stopped());
    run.give_foreground('b');
    termios changed = run.settings();
    changed.c_cc[VINTR] = 0x18;
    changed.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    run.change_settings(changed);
    run.give_foreground('f');
    run.signal_program(SIGCONT);
    ASSERT_TRUE(run.wait_for_output("\r" + prompt + " 12/3"));
    const termios editing = run.settings();
    EXPECT_EQ(editing.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(editing.c_cc[VINTR], 0x18);
    EXPECT_EQ(editing.c_oflag, changed.c_oflag);
    // Ctrl-C is now a key like another; Ctrl-X interrupts.
    run.type("\x03\b");
    run.press("\x18");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    expect_same_settings(run.settings(), changed);
}

// A SIGCONT with no stop before it, while the program has the terminal
// (a shell that resumes every job it puts in the foreground): the shell
// may have set its own settings meanwhile, so the mode is set again, and
// what is given back at the end is the settings in force then, less the
// editor's own changes.
TEST_F(Terminal, ResumeWhileTakenSetsTheModeAgainOnTheSettingsInForce) {
    for (const bool line_mode_back : {true, false}) {
        SCOPED_TRACE(line_mode_back ? "the shell's line mode set meanwhile" : "only Ctrl-X as interrupt");
        terminal_run run({COMPLEANNO_BINARY});
        ASSERT_TRUE(run.wait_for_editing());
        const termios editing = run.settings();
        run.type("12/3");
        termios changed = line_mode_back ? run.before() : editing;
        changed.c_cc[VINTR] = 0x18;
        run.change_settings(changed);
        run.signal_program(SIGCONT);
        ASSERT_TRUE(run.wait_for_output("\r" + prompt + " 12/3"));
        termios expected_editing = editing;
        expected_editing.c_cc[VINTR] = 0x18;
        expect_same_settings(run.settings(), expected_editing);
        run.type("4/5678\r");
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 255);
        termios given_back = run.before();
        given_back.c_cc[VINTR] = 0x18;
        expect_same_settings(run.settings(), given_back);
    }
}

// A signal that comes while the echo of Enter is written, by a write that
// goes through all the same: it is acted on before the read returns, so
// the run ends (or stops) by it and answers nothing. Of two ending
// signals, the first wins.
TEST_F(Terminal, SignalDuringTheEchoOfEnterIsActedOn) {
    const struct {
        const char* raised;
        int signal;
    } cases[] = {
        {"15", SIGTERM}, {"2", SIGINT}, {"1", SIGHUP}, {"15,1", SIGTERM}, {"1,15", SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raised);
        run_options options;
        options.preload = SIGNALS_IN_ECHO_LIBRARY;
        options.echo_signals = c.raised;
        terminal_run run({COMPLEANNO_BINARY}, options);
        ASSERT_TRUE(run.wait_for_editing());
        run.type("1/13/1990\r");
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        expect_same_settings(run.settings(), run.before());
        EXPECT_EQ(run.final_screen().rows, (std::vector<std::string>{"", prompt + " 1/13/1990"}));
    }
}

TEST_F(Terminal, StopDuringTheEchoOfEnterStopsBeforeTheAnswer) {
    run_options options;
    options.preload = SIGNALS_IN_ECHO_LIBRARY;
    options.echo_signals = std::to_string(SIGTSTP);
    terminal_run run({COMPLEANNO_BINARY}, options);
    ASSERT_TRUE(run.wait_for_editing());
    run.type("1/13/1990\r");
    ASSERT_TRUE(run.wait_until_stopped());
    expect_same_settings(run.settings(), run.before());
    EXPECT_EQ(render(run.final_output()).rows, (std::vector<std::string>{"", prompt + " 1/13/1990"}));
    run.signal_program(SIGCONT);
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    expect_same_settings(run.settings(), run.before());
}

// A character of no columns is erased with the one before it; outside a
// UTF-8 locale (C, or none) a byte is a character, kept, shown and erased
// by the same rule: on the terminal's editor and in the echo of redirected
// input on a terminal alike. The bytes as the program writes them.
TEST_F(Terminal, WidthsOfTheLocaleKeptAndErasedAlike) {
    const std::string back3 = "\b\b\b   \b\b\b";
    const std::string refused = "Errore di formato: i separatori ammessi sono /*() x=:-";
    const struct {
        const char* what;
        std::string locale;
        bool redirected;  // piped in, the echo on the terminal
        std::string input;
        std::string bytes;
        int exit_code;
    } cases[] = {
        {"a combining mark, typed", "C.UTF-8", false, "15/06/1990e\xcc\x81\x7f\r",
         "\r\n" + prompt + " 15/06/1990e\xcc\x81\b \b\r\r\n\r\n" + answer_106 + "\r\n", 106},
        {"a combining mark, piped", "C.UTF-8", true, "15/06/1990\xcc\x81\b\b\n",
         "\r\n" + prompt + " 15/06/1990\xcc\x81\b \b" "0\r\r\n\r\n" + answer_106 + "\r\n", 106},
        {"a CJK character in C, typed", "C", false, "1\xe4\xb8\xad\x7f/6/1990\r",
         "\r\n" + prompt + " 1M-dM-8M--" + back3 + "/6/1990\r\r\n" + refused + "\r\n", 0xE4},
        {"a CJK character in C, piped", "C", true, "1\xe4\xb8\xad\b/6/1990\n",
         "\r\n" + prompt + " 1M-dM-8M--" + back3 + "/6/1990\r\r\n" + refused + "\r\n", 0xE4},
        {"a CJK character with no locale, typed", "", false, "1\xe4\xb8\xad\x7f/6/1990\r",
         "\r\n" + prompt + " 1M-dM-8M--" + back3 + "/6/1990\r\r\n" + refused + "\r\n", 0xE4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_options options;
        options.locale = c.locale;
        std::vector<std::string> command = on_1_march_2024();
        if (c.redirected) {
            // In a pipeline the program is not the process the run knows,
            // so the faked clock removes its own files.
            command.insert(command.begin() + 2, "--forget");
            std::vector<std::string> piped = {"sh", "-c", "printf '%s' \"$0\" | \"$@\"", c.input};
            piped.insert(piped.end(), command.begin(), command.end());
            command = piped;
        }
        terminal_run run(command, options);
        if (!c.redirected) {
            ASSERT_TRUE(run.wait_for_editing());
            run.type(c.input);
        }
        const int status = run.wait_for_end();
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        EXPECT_EQ(describe(run.final_output()), describe(through_onlcr(c.bytes)));
    }
}

// The editor reads each key as it comes, whatever read timer the user
// had set (stty min 0 time 5), and gives that timer back, after a stop or
// a resume while it has the terminal too.
TEST_F(Terminal, KeysAreReadOneByOneWhateverTheUsersReadTimer) {
    run_options options;
    options.read_timer_set = true;
    terminal_run run(on_1_march_2024(), options);
    ASSERT_TRUE(run.wait_for_editing());
    run.type("15/0");
    for (const char* after : {"the start", "a stop", "a resume while taken"}) {
        SCOPED_TRACE(after);
        if (std::string(after) == "a stop") {
            run.press("\x1a");
            ASSERT_TRUE(run.wait_until_stopped());
            expect_same_settings(run.settings(), run.before());
        }
        if (std::string(after) != "the start") {
            run.signal_program(SIGCONT);
            ASSERT_TRUE(run.wait_for_output("\r" + prompt + " 15/0"));
        }
        const termios editing = run.settings();
        EXPECT_EQ(editing.c_cc[VMIN], 1);
        EXPECT_EQ(editing.c_cc[VTIME], 0);
    }
    run.type("6/1990\r");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 106);
    expect_same_settings(run.settings(), run.before());
}

// A hang-up while the program is stopped, under nohup: at the resume the
// terminal cannot even be asked for its settings, and the run ends with
// the read error.
TEST_F(Terminal, HangUpWhileStoppedEndsWithTheReadError) {
    run_options options;
    options.sighup_ignored = true;
    options.output_to_pipes = true;
    terminal_run run(on_1_march_2024(), options);
    ASSERT_TRUE(run.wait_for_line_mode_off());
    run.press("\x1a");
    ASSERT_TRUE(run.wait_until_stopped());
    run.hang_up();
    run.signal_program(SIGCONT);
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 74);
    EXPECT_EQ(run.errors(), read_error + "\n");
}

// --- under the shells ---------------------------------------------------------

const std::string shell_prompt = "PRM> ";

// An interactive shell with job control on a pseudo-terminal of its own,
// leading its session, as a person's: dash, zsh or bash, with no start-up
// files, the prompt shell_prompt, and the program's path in $COMPLEANNO.
// Each wait is for what the screen shows or for the terminal's settings;
// at the end every process of the session is killed.
class shell_session {
public:
    explicit shell_session(const std::string& shell) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        std::vector<std::string> args = {shell, "-i"};
        if (shell == "zsh") args = {"zsh", "-f", "-i"};
        if (shell == "bash") args = {"bash", "--norc", "--noprofile", "-i"};
        std::vector<char*> argp;
        argp.reserve(args.size() + 1);
        for (std::string& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);
        leader_ = fork();
        if (leader_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            setenv("LC_ALL", "C.UTF-8", 1);
            setenv("TERM", "dumb", 1);
            setenv("PS1", shell_prompt.c_str(), 1);
            setenv("HISTFILE", "", 1);
            unsetenv("ENV");
            setenv("COMPLEANNO", COMPLEANNO_BINARY, 1);
            execvp(argp[0], argp.data());
            _exit(127);
        }
        if (leader_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    }

    ~shell_session() {
        if (leader_ > 0) {
            kill_session();
            waitpid(leader_, nullptr, 0);
        }
        for (const int fd : {master_, slave_}) {
            if (fd >= 0) close(fd);
        }
    }

    shell_session(const shell_session&) = delete;
    shell_session& operator=(const shell_session&) = delete;

    void type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            ADD_FAILURE() << "cannot type";
        }
    }

    // Until the screen shows text past what the last wait took: true, and
    // what came up to its end is taken (seen() gives it).
    bool wait_for(const std::string& text) {
        const auto until = clock_type::now() + patience;
        std::size_t at = std::string::npos;
        while ((at = output_.find(text, taken_)) == std::string::npos) {
            if (clock_type::now() >= until) {
                ADD_FAILURE() << "never shown: " << describe(text) << "\nafter: "
                              << describe(output_.substr(taken_));
                return false;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0) {
                char chunk[4096];
                const ssize_t n = read(master_, chunk, sizeof chunk);
                if (n > 0) output_.append(chunk, static_cast<std::size_t>(n));
            }
        }
        seen_ = output_.substr(taken_, at + text.size() - taken_);
        taken_ = at + text.size();
        return true;
    }

    const std::string& seen() const { return seen_; }
    const std::string& everything() const { return output_; }

    termios settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

private:
    // The session's processes, the shell and its jobs, found by their
    // session id, which is the shell's pid.
    void kill_session() const {
        for (int round = 0; round < 2; ++round) {
            const pid_t self = leader_;
            if (DIR* proc = opendir("/proc")) {
                while (const dirent* entry = readdir(proc)) {
                    const pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
                    if (pid <= 0) continue;
                    std::string stat;
                    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
                        char chunk[512];
                        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
                        stat.assign(chunk, n);
                        std::fclose(f);
                    }
                    const std::size_t close = stat.rfind(')');
                    if (close == std::string::npos) continue;
                    int session = 0;
                    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %d", &session) == 1 &&
                        session == self) {
                        kill(pid, SIGKILL);
                    }
                }
                closedir(proc);
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t leader_ = -1;
    std::string output_;
    std::size_t taken_ = 0;
    std::string seen_;
};

const char* const shells[] = {"dash", "zsh", "bash"};

// Whether a program of that name is on PATH; the test packages bring the
// shells, and a shell not there skips the test, as a missing tool does.
bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (access(((dir.empty() ? "." : dir) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

class UnderEachShell : public Terminal {
protected:
    void SetUp() override {
        Terminal::SetUp();
        for (const char* shell : shells) {
            if (!on_path(shell)) GTEST_SKIP() << shell << " not found (make deps installs it)";
        }
    }
};

// At a shell's prompt between Ctrl-Z and fg, stty changes the interrupt
// key and the output's line ends: the program edits on those settings
// after fg and leaves them so at its end, whether the shell restores a
// copy of its own afterwards (bash) or not (dash, zsh).
TEST_F(UnderEachShell, SttyWhileStoppedIsKept) {
    for (const char* shell : shells) {
        SCOPED_TRACE(shell);
        shell_session session(shell);
        ASSERT_TRUE(session.wait_for(shell_prompt));
        session.type("\"$COMPLEANNO\"\r");
        ASSERT_TRUE(session.wait_for(prompt + " "));
        session.type("12/3");
        ASSERT_TRUE(session.wait_for("12/3"));
        session.type("\x1a");
        ASSERT_TRUE(session.wait_for(shell_prompt));
        session.type("stty intr ^X -onlcr\r");
        ASSERT_TRUE(session.wait_for(shell_prompt));
        session.type("fg\r");
        // The line drawn again: the terminal is the program's once more.
        ASSERT_TRUE(session.wait_for("\r" + prompt + " 12/3"));
        const termios editing = session.settings();
        EXPECT_EQ(editing.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(editing.c_cc[VINTR], 0x18);
        EXPECT_EQ(editing.c_oflag & ONLCR, 0u);
        session.type("4/5678\r");
        ASSERT_TRUE(session.wait_for(month_error));
        ASSERT_TRUE(session.wait_for(shell_prompt));
        // The program's own CR LF, with no CR added to its LF.
        EXPECT_EQ(session.seen().rfind("\r\r\n"), std::string::npos) << describe(session.seen());
        session.type("echo \"[$?]\"; stty -a\r");
        ASSERT_TRUE(session.wait_for("[255]"));
        ASSERT_TRUE(session.wait_for(shell_prompt));
        EXPECT_NE(session.seen().find("intr = ^X;"), std::string::npos) << session.seen();
        EXPECT_NE(session.seen().find(" -onlcr "), std::string::npos) << session.seen();
    }
}

// compleanno typed at a terminal with its output piped into a reader that
// goes away: the echo of the next key meets the closed pipe, and the run
// ends by SIGPIPE (141 in the shell), as a filter does, with nothing on
// standard error and the terminal given back.
TEST_F(UnderEachShell, APipeClosedBehindTheEchoEndsAsBySigpipe) {
    for (const char* shell : shells) {
        SCOPED_TRACE(shell);
        shell_session session(shell);
        ASSERT_TRUE(session.wait_for(shell_prompt));
        // The reader takes the prompt's first byte and lets go of the pipe
        // before it says so.
        session.type("{ \"$COMPLEANNO\"; echo \"[$?]\" >&2; } | "
                     "sh -c 'head -c 1 >/dev/null; exec <&-; echo go\"\"ne >&2'\r");
        ASSERT_TRUE(session.wait_for("gone"));
        session.type("1");
        ASSERT_TRUE(session.wait_for("[141]"));
        ASSERT_TRUE(session.wait_for(shell_prompt));
        session.type("stty -a\r");
        ASSERT_TRUE(session.wait_for("stty -a"));
        ASSERT_TRUE(session.wait_for(shell_prompt));
        EXPECT_NE(session.seen().find(" icanon "), std::string::npos) << session.seen();
        EXPECT_NE(session.seen().find(" echo "), std::string::npos) << session.seen();
        EXPECT_EQ(session.everything().find("compleanno:"), std::string::npos)
            << describe(session.everything());
    }
}

}  // namespace
