// SPDX-License-Identifier: MIT
// The DOS line editor on a Windows console: the console's input mode for
// the read only, one ReadConsole per key, the echo written at once, and a
// console control handler that gives the mode back on Ctrl-C.

#include "platform/windows/console_line.hpp"

namespace {

constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_line_feed = 10;
constexpr std::uint8_t key_carriage_return = 13;

HANDLE console_input = nullptr;
DWORD original_mode = 0;
volatile LONG editing = 0;

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed, or the
// console closes. FALSE hands the event on to the default handler, which
// ends the process as interrupted.
BOOL WINAPI on_console_event(DWORD) {
    if (InterlockedExchange(&editing, 0) != 0) {
        (void)SetConsoleMode(console_input, original_mode);
    }
    return FALSE;
}

// Reads keys until the line ends. False, with error set, when the echo
// cannot be written.
bool edit_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& kept, DWORD& error) {
    kept = 0;
    for (;;) {
        char key = 0;
        DWORD n = 0;
        if (ReadConsoleA(console_input, &key, 1, &n, nullptr) == 0 || n == 0) {
            return write_all("\r", 1, error);
        }
        const auto byte = static_cast<std::uint8_t>(key);
        if (byte == key_carriage_return || byte == key_line_feed) {
            return write_all("\r", 1, error);
        }
        if (byte == key_backspace) {
            if (kept > 0) {
                --kept;
                if (!write_all("\b \b", 3, error)) {
                    return false;
                }
            }
            continue;
        }
        if (kept == max_kept) {
            if (!write_all("\a", 1, error)) {
                return false;
            }
            continue;
        }
        text[kept++] = byte;
        if (!write_all(&key, 1, error)) {
            return false;
        }
    }
}

}  // namespace

console_read read_console_line(HANDLE in, std::uint8_t* text, std::uint8_t max_kept,
                               std::uint8_t& count, DWORD& error) {
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode) == 0) {
        return console_read::not_a_console;
    }
    console_input = in;
    original_mode = mode;
    // Ctrl-C stays the system's (ENABLE_PROCESSED_INPUT), so that it ends
    // the program through the handler; the console neither edits nor
    // echoes the line itself.
    const DWORD editing_mode =
        (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
    (void)SetConsoleCtrlHandler(on_console_event, TRUE);
    InterlockedExchange(&editing, 1);
    if (SetConsoleMode(in, editing_mode) == 0) {
        InterlockedExchange(&editing, 0);
        (void)SetConsoleCtrlHandler(on_console_event, FALSE);
        return console_read::not_a_console;
    }

    std::uint8_t kept = 0;
    const bool echoed = edit_line(text, max_kept, kept, error);

    if (InterlockedExchange(&editing, 0) != 0) {
        (void)SetConsoleMode(in, original_mode);
    }
    (void)SetConsoleCtrlHandler(on_console_event, FALSE);
    count = kept;
    return echoed ? console_read::done : console_read::echo_failed;
}
