// The DOS line editor on a terminal: termios for the mode, one read per key,
// the echo written at once, and signal handlers that give the terminal back
// on every way out of the read.

#include "platform/posix/terminal_line.hpp"

#include "platform/posix/write_all.hpp"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t key_end_of_input = 4;  // Ctrl-D
constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_line_feed = 10;
constexpr std::uint8_t key_carriage_return = 13;
constexpr std::uint8_t key_delete = 127;

// The signals whose default action ends the process: each would leave the
// terminal without echo and without line editing for the shell that follows.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
constexpr int handled_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGTSTP, SIGCONT};
constexpr std::size_t handled_count = sizeof handled_signals / sizeof handled_signals[0];

// Written before the handlers are installed, read by them afterwards.
termios original_settings;
termios editing_settings;
volatile sig_atomic_t editing = 0;
struct sigaction previous_actions[handled_count];
bool installed[handled_count];

// From here down to read_terminal_line, everything a handler calls is
// async-signal-safe.

void give_back_terminal() { (void)tcsetattr(STDIN_FILENO, TCSANOW, &original_settings); }

void take_terminal() { (void)tcsetattr(STDIN_FILENO, TCSANOW, &editing_settings); }

// The handler blocks the signal it runs for: raised now, it stays pending
// until the unblock, where its default action (end or stop) takes place.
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

void on_ending_signal(int signal) {
    if (editing != 0) {
        give_back_terminal();
    }
    take_default_action(signal);
    _exit(128 + signal);  // not reached: the default action has ended the process
}

struct sigaction stop_action;

void on_stop_signal(int signal) {
    const int saved_errno = errno;
    if (editing != 0) {
        give_back_terminal();
    }
    take_default_action(signal);
    // Resumed; the handler of SIGCONT, blocked until now, takes the
    // terminal again.
    (void)sigaction(signal, &stop_action, nullptr);
    errno = saved_errno;
}

// After any stop, also one that went by us (SIGSTOP): the shell may have
// set the terminal back to its own settings meanwhile.
void on_resume_signal(int) {
    const int saved_errno = errno;
    if (editing != 0) {
        take_terminal();
    }
    errno = saved_errno;
}

bool is_ending_signal(int signal) {
    for (const int s : ending_signals) {
        if (s == signal) {
            return true;
        }
    }
    return false;
}

// A signal that is ignored, as under nohup or in a background job of a
// shell without job control, stays ignored.
void install_handlers(const sigset_t& handled) {
    struct sigaction action {};
    action.sa_mask = handled;
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled_count; ++i) {
        const int signal = handled_signals[i];
        installed[i] = false;
        if (sigaction(signal, nullptr, &previous_actions[i]) != 0 ||
            (previous_actions[i].sa_flags & SA_SIGINFO) != 0 ||
            previous_actions[i].sa_handler != SIG_DFL) {
            continue;
        }
        action.sa_handler = is_ending_signal(signal) ? on_ending_signal
                            : signal == SIGTSTP      ? on_stop_signal
                                                     : on_resume_signal;
        if (signal == SIGTSTP) {
            stop_action = action;
        }
        installed[i] = sigaction(signal, &action, nullptr) == 0;
    }
}

void remove_handlers() {
    for (std::size_t i = 0; i < handled_count; ++i) {
        if (installed[i]) {
            (void)sigaction(handled_signals[i], &previous_actions[i], nullptr);
            installed[i] = false;
        }
    }
}

// UTF-8, so that one key is one character even when it sends several bytes:
// a refused character is refused whole, an erase takes it back whole.
bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

std::uint8_t sequence_length(std::uint8_t lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The number of bytes at the end of text that make its last character.
std::uint8_t last_character_size(const std::uint8_t* text, std::uint8_t kept) {
    std::uint8_t start = static_cast<std::uint8_t>(kept - 1);
    while (start > 0 && is_continuation(text[start]) && kept - start < 4) {
        --start;
    }
    const std::uint8_t size = static_cast<std::uint8_t>(kept - start);
    if (size > 1 && sequence_length(text[start]) == size) {
        return size;
    }
    return 1;
}

// Reads keys until the line ends. False, with errno set, when the echo
// cannot be written.
bool edit_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& kept) {
    kept = 0;
    bool refusing = false;  // the continuation bytes of a refused character
    for (;;) {
        std::uint8_t key = 0;
        const ssize_t n = read(STDIN_FILENO, &key, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || key == key_end_of_input || key == key_carriage_return ||
            key == key_line_feed) {
            return write_all("\r", 1);
        }
        if (key == key_backspace || key == key_delete) {
            refusing = false;
            if (kept == 0) {
                continue;
            }
            const std::uint8_t size = last_character_size(text, kept);
            kept = static_cast<std::uint8_t>(kept - size);
            // A control character takes two cells on the screen.
            if (text[kept] < 32 ? !write_all("\b\b  \b\b", 6) : !write_all("\b \b", 3)) {
                return false;
            }
            continue;
        }
        if (is_continuation(key) && refusing) {
            continue;
        }
        refusing = false;
        const std::uint8_t size = is_continuation(key) ? 1 : sequence_length(key);
        if (kept + size > max_kept) {
            refusing = true;
            if (!write_all("\a", 1)) {
                return false;
            }
            continue;
        }
        text[kept++] = key;
        // Shown as ^A, ^[ and so on, as the terminal itself shows them: an
        // escape sent raw would let an arrow key move the cursor.
        const char caret[2] = {'^', static_cast<char>(key + 64)};
        if (key < 32 ? !write_all(caret, 2) : !write_all(reinterpret_cast<const char*>(&key), 1)) {
            return false;
        }
    }
}

}  // namespace

terminal_read read_terminal_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& count,
                                 int& error) {
    // No handled signal may come between a change of the terminal and the
    // handlers that know of it.
    sigset_t handled, previous_mask;
    sigemptyset(&handled);
    for (const int signal : handled_signals) {
        sigaddset(&handled, signal);
    }
    sigprocmask(SIG_BLOCK, &handled, &previous_mask);

    if (tcgetattr(STDIN_FILENO, &original_settings) != 0) {
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        return terminal_read::unavailable;
    }
    // Input side only: output processing stays as the user has it.
    editing_settings = original_settings;
    editing_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    editing_settings.c_cc[VMIN] = 1;
    editing_settings.c_cc[VTIME] = 0;
    install_handlers(handled);
    editing = 1;
    // TCSANOW keeps what was typed ahead of the prompt.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &editing_settings) != 0) {
        editing = 0;
        remove_handlers();
        sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        return terminal_read::unavailable;
    }
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);

    std::uint8_t kept = 0;
    const bool echoed = edit_line(text, max_kept, kept);
    const int echo_error = errno;

    sigprocmask(SIG_BLOCK, &handled, nullptr);
    editing = 0;
    give_back_terminal();
    remove_handlers();
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);

    count = kept;
    if (!echoed) {
        error = echo_error;
        return terminal_read::echo_failed;
    }
    return terminal_read::done;
}
