// SPDX-License-Identifier: MIT
// The DOS line editor on a terminal: termios for the mode, one read per key
// fed to the line editor, its echo written at once, and the terminal given
// back on every way out of the read, by the main flow: the signal handlers
// only record that a signal came.
//
// The handled signals are blocked all through the read except while it
// waits for a key (ppoll) and while it writes: so a handler never runs
// between a look at what they record and the wait that depends on it.

#include "platform/posix/terminal_line.hpp"

#include "console/line_editor.hpp"
#include "platform/posix/locale_width.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cwchar>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long the rest of a key's escape sequence may take: a terminal sends
// it in one write, so only a slow link splits it; a person does not type
// the next key this fast after a lone ESC.
constexpr int sequence_wait_ms = 100;

// The signals that stop the process.
bool is_stop_signal(int signal) {
    return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// The signals whose default action ends the process, but for SIGKILL (it
// cannot be caught). Each would leave the terminal without echo and without
// line editing for the shell that follows. The faults (SIGSEGV and the like)
// are among them for when another process sends them (kill -SEGV). A fault
// of the program's own instructions cannot loop on them: met blocked, the
// system ends the process by the default action at once; met in the
// handler, it is raised again at its default. Signals 32 and 33, below
// SIGRTMIN, belong to the C library's threads.
bool is_ending_signal(int signal) {
    switch (signal) {
        case SIGHUP: case SIGINT: case SIGQUIT: case SIGABRT: case SIGUSR1: case SIGUSR2:
        case SIGPIPE: case SIGALRM: case SIGTERM: case SIGXCPU: case SIGXFSZ: case SIGVTALRM:
        case SIGPROF: case SIGIO: case SIGSYS: case SIGSEGV: case SIGBUS: case SIGFPE:
        case SIGILL: case SIGTRAP:
#ifdef SIGSTKFLT
        case SIGSTKFLT:
#endif
#ifdef SIGPWR
        case SIGPWR:
#endif
            return true;
        default:
            return signal >= SIGRTMIN && signal <= SIGRTMAX;
    }
}

bool is_handled_signal(int signal) {
    return is_ending_signal(signal) || is_stop_signal(signal) || signal == SIGCONT;
}

// The user's settings, read before the handlers are installed and again
// at each take of the terminal; and the editor's mode made from them.
termios original_settings;
termios editing_settings;
struct sigaction previous_actions[NSIG];
bool installed[NSIG];
struct sigaction handler_action;

// What the handlers record, and all they do: the main flow, which knows
// the terminal's state, acts on it. A handler runs only while the main
// flow waits for a key or writes the echo, and that wait or write then
// ends with EINTR, so the main flow acts at once. ending_signal: the first
// signal that ends the process. stop_signal: a stop not yet taken.
// resumed: a stop ended (SIGCONT), so the shell may have drawn over the
// line and set the terminal to its own settings meanwhile.
volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t resumed = 0;

void on_signal(int signal) {
    if (signal == SIGCONT) {
        resumed = 1;
    } else if (is_stop_signal(signal)) {
        stop_signal = signal;
    } else if (ending_signal == 0) {
        ending_signal = signal;
    }
}

// A signal that is ignored, as under nohup or in a background job of a
// shell without job control, stays ignored; one with a handler of its own
// keeps it. No SA_RESTART: a wait or a write that a signal interrupts
// comes back to the main flow.
void install_handlers(const sigset_t& handled) {
    handler_action = {};
    handler_action.sa_handler = on_signal;
    handler_action.sa_mask = handled;
    for (int signal = 1; signal < NSIG; ++signal) {
        installed[signal] = false;
        if (!is_handled_signal(signal) ||
            sigaction(signal, nullptr, &previous_actions[signal]) != 0 ||
            (previous_actions[signal].sa_flags & SA_SIGINFO) != 0 ||
            previous_actions[signal].sa_handler != SIG_DFL) {
            continue;
        }
        installed[signal] = sigaction(signal, &handler_action, nullptr) == 0;
    }
}

void remove_handlers() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (installed[signal]) {
            (void)sigaction(signal, &previous_actions[signal], nullptr);
            installed[signal] = false;
        }
    }
}

// The signal's default action (end or stop), taken by the main flow: the
// signal raised with its default back, then let through alone. Where the
// system drops it (a stop in an orphaned process group, any signal to
// PID 1), this returns, with the handler back for the next one.
void take_default_action(int signal) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal, &default_action, nullptr);
    (void)raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)sigprocmask(SIG_BLOCK, &only, nullptr);
    (void)sigaction(signal, &handler_action, nullptr);
}

// What the editor changes of the user's settings, on the input side only:
// output processing stays as the user has it.
constexpr tcflag_t editor_flags = ICANON | ECHO | ECHONL | IEXTEN;

termios editing_mode(const termios& user) {
    termios mode = user;
    mode.c_lflag &= ~editor_flags;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Job control: only the terminal's foreground process group may change its
// settings. A terminal that is no controlling terminal of ours has no
// foreground group to respect.
bool in_foreground() {
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group < 0 || group == getpgrp();
}

// The terminal's state, and every move between its states. The handled
// signals are blocked here, SIGTTOU among them, so giving the terminal
// back works even from the background.
class terminal {
public:
    enum class state : std::uint8_t {
        not_taken,              // as the user had it; never taken yet
        editing,                // in the editor's mode
        given_back_for_a_stop,  // as the user had it, to be taken again
        given_back_for_good,    // as the user had it, for the shell after the run
    };

    state now() const { return state_; }
    bool ever_taken() const { return ever_taken_; }

    // False when the settings cannot be changed (errno says why). The
    // settings in force now are the user's: a shell may have changed them
    // while the program was stopped (stty at its prompt), and those are the
    // ones to edit on and to give back. Still taken (resumed with no stop),
    // they are the editor's own mode with whatever changed meanwhile, and
    // the editor's changes are taken off them.
    bool take() {
        termios now{};
        if (tcgetattr(STDIN_FILENO, &now) != 0) {
            return false;
        }
        if (state_ == state::editing) {
            now.c_lflag = (now.c_lflag & ~editor_flags) | (original_settings.c_lflag & editor_flags);
            now.c_cc[VMIN] = original_settings.c_cc[VMIN];
            now.c_cc[VTIME] = original_settings.c_cc[VTIME];
        }
        original_settings = now;
        editing_settings = editing_mode(now);
        if (tcsetattr(STDIN_FILENO, TCSANOW, &editing_settings) != 0) {
            return false;
        }
        state_ = state::editing;
        ever_taken_ = true;
        return true;
    }

    void give_back(state why) {
        if (state_ == state::editing) {
            (void)tcsetattr(STDIN_FILENO, TCSANOW, &original_settings);
        }
        if (state_ != state::given_back_for_good) {
            state_ = why;
        }
    }

private:
    state state_ = state::not_taken;
    bool ever_taken_ = false;
};

// Where the editing stands besides the terminal: a stop asked for while in
// the background and not yet ended, one that the system dropped (an
// orphaned process group, PID 1: no SIGCONT came, and none will), and the
// mode to be set and the line to be drawn again after a resume.
struct job {
    terminal tty;
    bool asked_to_stop = false;
    bool stop_dropped = false;
    bool redraw = false;
    bool retake = false;  // resumed while taken: the mode to be set again
};

// Acts on what the handlers recorded: an ending signal gives the terminal
// back for good and ends the process by it; a stop gives it back for the
// stop and stops; a resume has the terminal taken again (the shell may
// have set its own settings) and the line drawn again.
void act_on_signals(job& editing) {
    if (ending_signal != 0) {
        const int signal = ending_signal;
        editing.tty.give_back(terminal::state::given_back_for_good);
        take_default_action(signal);
        _exit(128 + signal);  // the default action was dropped (PID 1)
    }
    if (stop_signal != 0) {
        const int signal = stop_signal;
        stop_signal = 0;
        editing.tty.give_back(terminal::state::given_back_for_a_stop);
        take_default_action(signal);
        // Resumed, or the stop never happened: the SIGCONT of a resume
        // waits, blocked, for the next wait or write.
        sigset_t pending;
        editing.stop_dropped = sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 0;
    }
    if (resumed != 0) {
        resumed = 0;
        editing.asked_to_stop = false;
        editing.redraw = true;
        // Still taken (a SIGCONT with no stop before it): the mode is set
        // again all the same, before the line is drawn.
        editing.retake = editing.tty.now() == terminal::state::editing;
    }
}

// The echo, written with the handled signals let through: a Ctrl-C while a
// Ctrl-S holds the output still ends the run. A signal that comes
// meanwhile is acted on, and the rest written after it. False, with errno
// set, when standard output refuses the bytes.
bool echo(job& editing, const char* bytes, std::size_t size, const sigset_t& open_mask) {
    while (size > 0) {
        sigset_t blocked;
        sigprocmask(SIG_SETMASK, &open_mask, &blocked);
        const ssize_t n = write(STDOUT_FILENO, bytes, size);
        int error = errno;
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
            // A non-blocking standard output that is full for now: wait
            // until it takes bytes again.
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            error = poll(&writable, 1, -1) < 0 ? errno : EINTR;
        }
        sigprocmask(SIG_SETMASK, &blocked, nullptr);
        // A signal that came while the bytes went out is acted on before
        // anything else, even when the write went through: after the echo
        // of Enter the read would return. A write to a pipe with no reader
        // comes with a SIGPIPE, whose default ends the run as it ends any
        // filter, the terminal given back first.
        act_on_signals(editing);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && error == EINTR) {
            continue;
        } else {
            errno = n == 0 ? EIO : error;
            return false;
        }
    }
    return true;
}

enum class edit_end { done, echo_failed, input_failed, unavailable };

// Takes the terminal whenever it may and does not have it, writes what the
// run has to show before the line once it has it (or at once in the
// background), draws the line again after a stop, and feeds the keys to the
// editor until the line ends. errno says why on echo_failed and
// input_failed.
edit_end edit_line(job& editing, line_editor& editor, const char* output, std::size_t& pending,
                   std::size_t prompt_start, const sigset_t& open_mask) {
    static char drawn[4 * 255 + 1];
    const char* const prompt = output + prompt_start;
    const std::size_t prompt_size = pending - prompt_start;
    terminal& tty = editing.tty;
    for (;;) {
        act_on_signals(editing);
        if ((tty.now() != terminal::state::editing || editing.retake) && in_foreground()) {
            editing.retake = false;
            if (!tty.take()) {
                // Never taken: the terminal's own line mode reads the line.
                // Taken before: the terminal is gone (a hang-up).
                return tty.ever_taken() ? edit_end::input_failed : edit_end::unavailable;
            }
        }
        if (pending > 0) {
            const std::size_t size = pending;
            pending = 0;
            if (!echo(editing, output, size, open_mask)) {
                return edit_end::echo_failed;
            }
            continue;
        }
        const bool taken = tty.now() == terminal::state::editing && !editing.retake;
        if (!taken) {
            // In the background: stop as a read of the terminal would, and
            // take it on the SIGCONT of fg. Where no stop can happen (SIGTTIN
            // ignored or blocked, an orphaned group) the system's read fails
            // with EIO: so does this one.
            if (!installed[SIGTTIN] || sigismember(&open_mask, SIGTTIN) == 1 ||
                (editing.asked_to_stop && editing.stop_dropped)) {
                errno = EIO;
                return edit_end::input_failed;
            }
            if (!editing.asked_to_stop) {
                editing.asked_to_stop = true;
                editing.stop_dropped = false;
                (void)kill(0, SIGTTIN);
            }
        }
        if (taken && editing.redraw) {
            editing.redraw = false;
            drawn[0] = '\r';
            const std::size_t size = 1 + editor.draw_line(drawn + 1, sizeof drawn - 1);
            if (!echo(editing, drawn, 1, open_mask) || !echo(editing, prompt, prompt_size, open_mask) ||
                !echo(editing, drawn + 1, size - 1, open_mask)) {
                return edit_end::echo_failed;
            }
            continue;
        }

        // Only a signal ends the wait in the background: the keys there are
        // the foreground's.
        pollfd key{taken ? STDIN_FILENO : -1, POLLIN, 0};
        timespec short_wait{0, static_cast<long>(sequence_wait_ms) * 1000000L};
        const int ready = ppoll(&key, 1, editor.waiting() ? &short_wait : nullptr, &open_mask);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return edit_end::input_failed;
        }
        key_answer answer{};
        if (ready == 0) {
            if (!taken) {
                continue;
            }
            answer = editor.no_more_bytes();
        } else {
            std::uint8_t byte = 0;
            const ssize_t n = read(STDIN_FILENO, &byte, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            // Out of its line mode a terminal gives no end of input (Ctrl-D
            // is a key): nothing read is a hang-up.
            if (n != 1) {
                errno = n == 0 ? EIO : errno;
                return edit_end::input_failed;
            }
            answer = editor.feed(byte);
        }
        if (!echo(editing, answer.echo, answer.echo_size, open_mask)) {
            return edit_end::echo_failed;
        }
        if (editor.finished()) {
            return edit_end::done;
        }
    }
}

}  // namespace

terminal_read read_terminal_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& count,
                                 int& error, const char* output, std::size_t& pending,
                                 std::size_t prompt_start) {
    // No handled signal may come between a change of the terminal and the
    // handlers that know of it.
    sigset_t handled, open_mask;
    sigemptyset(&handled);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (is_handled_signal(signal)) {
            sigaddset(&handled, signal);
        }
    }
    sigprocmask(SIG_BLOCK, &handled, &open_mask);

    if (tcgetattr(STDIN_FILENO, &original_settings) != 0) {
        sigprocmask(SIG_SETMASK, &open_mask, nullptr);
        return terminal_read::unavailable;
    }
    // The widths of characters; nothing else the program does depends on
    // the locale.
    (void)std::setlocale(LC_CTYPE, "");
    ending_signal = 0;
    stop_signal = 0;
    resumed = 0;
    install_handlers(handled);

    // TCSANOW, when the terminal is taken, keeps what was typed ahead of
    // the prompt.
    const bool utf8 = locale_is_utf8();
    line_editor editor(text, max_kept, utf8 ? locale_width : nullptr, utf8 ? nullptr : locale_letter);
    job editing;
    const edit_end end = edit_line(editing, editor, output, pending, prompt_start, open_mask);
    const int end_error = errno;

    editing.tty.give_back(terminal::state::given_back_for_good);
    remove_handlers();
    sigprocmask(SIG_SETMASK, &open_mask, nullptr);

    count = editor.count();
    error = end_error;
    switch (end) {
        case edit_end::done:
            return terminal_read::done;
        case edit_end::echo_failed:
            return terminal_read::echo_failed;
        case edit_end::input_failed:
            return terminal_read::input_failed;
        case edit_end::unavailable:
            break;
    }
    return terminal_read::unavailable;
}
