// SPDX-License-Identifier: MIT
// The DOS line editor on a terminal: termios for the mode, one read per key
// fed to the line editor, its echo written at once, and signal handlers
// that give the terminal back on every way out of the read.
//
// The handled signals are blocked all through the read except while it
// waits for a key (ppoll) and while it writes: so a handler never runs
// between a look at the flags below and the wait that depends on them.

#include "platform/posix/terminal_line.hpp"

#include "console/line_editor.hpp"
#include "platform/posix/locale_width.hpp"
#include "platform/posix/write_all.hpp"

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

// Written before the handlers are installed, read by them afterwards.
termios original_settings;
termios editing_settings;
struct sigaction previous_actions[NSIG];
bool installed[NSIG];
struct sigaction handler_action;

// Shared with the handlers. taken: the terminal is in the editing mode.
// resumed: a stop ended (SIGCONT), so the shell may have drawn over the
// line and set the terminal to its own settings meanwhile. asked_to_stop:
// a stop was asked for while in the background and has not ended yet.
// stop_dropped: the system dropped a stop (an orphaned process group,
// PID 1): no SIGCONT came, and none will.
volatile sig_atomic_t active = 0;
volatile sig_atomic_t taken = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t asked_to_stop = 0;
volatile sig_atomic_t stop_dropped = 0;

// From here down to the handlers' end, everything a handler calls is
// async-signal-safe. SIGTTOU is blocked in every handler, so giving the
// terminal back works even from the background.

void give_back_terminal() {
    (void)tcsetattr(STDIN_FILENO, TCSANOW, &original_settings);
    taken = 0;
}

// The handler blocks the signal it runs for: raised now, it stays pending
// until the unblock, where its default action (end or stop) takes place.
// Where the system drops the default action (a stop in an orphaned process
// group, any signal to PID 1), this returns.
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
}

void on_signal(int signal) {
    const int saved_errno = errno;
    if (signal == SIGCONT) {
        resumed = 1;
        asked_to_stop = 0;
        // The shell may have set its own settings: take the terminal again.
        taken = 0;
        errno = saved_errno;
        return;
    }
    if (active != 0 && taken != 0) {
        give_back_terminal();
    }
    take_default_action(signal);
    if (!is_stop_signal(signal)) {
        _exit(128 + signal);  // the default action was dropped (PID 1)
    }
    // Resumed, or the stop never happened; the read takes the terminal
    // again either way. The SIGCONT of a resume waits, blocked, behind this
    // handler.
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 0) {
        stop_dropped = 1;
    }
    // The next stop is handled the same.
    (void)sigaction(signal, &handler_action, nullptr);
    errno = saved_errno;
}

// A signal that is ignored, as under nohup or in a background job of a
// shell without job control, stays ignored; one with a handler of its own
// keeps it.
void install_handlers(const sigset_t& handled) {
    handler_action = {};
    handler_action.sa_handler = on_signal;
    handler_action.sa_mask = handled;
    handler_action.sa_flags = SA_RESTART;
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

// Job control: only the terminal's foreground process group may change its
// settings. A terminal that is no controlling terminal of ours has no
// foreground group to respect.
bool in_foreground() {
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group < 0 || group == getpgrp();
}

// The echo, written with the handled signals let through: a Ctrl-C while a
// Ctrl-S holds the output still ends the run.
bool echo(const char* bytes, std::size_t size, const sigset_t& open_mask) {
    if (size == 0) {
        return true;
    }
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, &open_mask, &blocked);
    const bool written = write_all(bytes, size);
    const int error = errno;
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    errno = error;
    return written;
}

enum class edit_end { done, echo_failed, input_failed, unavailable };

// Takes the terminal whenever it may and does not have it, writes what the
// run has to show before the line once it has it (or at once in the
// background), draws the line again after a stop, and feeds the keys to the
// editor until the line ends. errno says why on echo_failed and
// input_failed.
edit_end edit_line(line_editor& editor, const char* output, std::size_t& pending,
                   std::size_t prompt_start, const sigset_t& open_mask) {
    static char drawn[4 * 255 + 1];
    const char* const prompt = output + prompt_start;
    const std::size_t prompt_size = pending - prompt_start;
    bool ever_taken = false;
    for (;;) {
        // A handler may have run during the last write: each step looks at
        // the flags afresh.
        if (taken == 0 && in_foreground()) {
            if (tcsetattr(STDIN_FILENO, TCSANOW, &editing_settings) != 0) {
                // Never taken: the terminal's own line mode reads the line.
                // Taken before: the terminal is gone (a hang-up).
                return ever_taken ? edit_end::input_failed : edit_end::unavailable;
            }
            taken = 1;
            ever_taken = true;
        }
        if (pending > 0) {
            const std::size_t size = pending;
            pending = 0;
            if (!echo(output, size, open_mask)) {
                return edit_end::echo_failed;
            }
            continue;
        }
        if (taken == 0) {
            // In the background: stop as a read of the terminal would, and
            // take it on the SIGCONT of fg. Where no stop can happen (SIGTTIN
            // ignored or blocked, an orphaned group) the system's read fails
            // with EIO: so does this one.
            if (!installed[SIGTTIN] || sigismember(&open_mask, SIGTTIN) == 1 ||
                (asked_to_stop != 0 && stop_dropped != 0)) {
                errno = EIO;
                return edit_end::input_failed;
            }
            if (asked_to_stop == 0) {
                asked_to_stop = 1;
                stop_dropped = 0;
                (void)kill(0, SIGTTIN);
            }
        }
        if (taken != 0 && resumed != 0) {
            resumed = 0;
            drawn[0] = '\r';
            const std::size_t size = 1 + editor.draw_line(drawn + 1, sizeof drawn - 1);
            if (!echo(drawn, 1, open_mask) || !echo(prompt, prompt_size, open_mask) ||
                !echo(drawn + 1, size - 1, open_mask)) {
                return edit_end::echo_failed;
            }
            continue;
        }

        // Only a signal ends the wait in the background: the keys there are
        // the foreground's.
        pollfd key{taken != 0 ? STDIN_FILENO : -1, POLLIN, 0};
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
            if (taken == 0) {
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
        if (!echo(answer.echo, answer.echo_size, open_mask)) {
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
    // Input side only: output processing stays as the user has it.
    editing_settings = original_settings;
    editing_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    editing_settings.c_cc[VMIN] = 1;
    editing_settings.c_cc[VTIME] = 0;
    // The widths of characters; nothing else the program does depends on
    // the locale.
    (void)std::setlocale(LC_CTYPE, "");
    install_handlers(handled);
    taken = 0;
    resumed = 0;
    asked_to_stop = 0;
    stop_dropped = 0;
    active = 1;

    // TCSANOW, when the terminal is taken, keeps what was typed ahead of
    // the prompt.
    line_editor editor(text, max_kept, locale_width);
    const edit_end end = edit_line(editor, output, pending, prompt_start, open_mask);
    const int end_error = errno;

    if (taken != 0) {
        give_back_terminal();
    }
    active = 0;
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
