// SPDX-License-Identifier: MIT
// /?, --help, --version and the refusal of any other argument, as the
// options module decides and words them, with lines ending in CR LF as
// Windows texts do. The help and the version go through the output
// service, so a standard output that cannot be written ends the run with
// status 74 and its message, as on Linux. The refusal is UTF-8 on a file
// or a pipe, as on Linux, and characters on a console, whatever its code
// page.

#include "platform/windows/options.hpp"

#include "console/options.hpp"
#include "platform/services.hpp"
#include "platform/windows/command_line.hpp"

#include <windows.h>

namespace {

// Static, not on the stack: a frame over a page would need the C runtime's
// stack probe.
char argument[argument_room];

void display_lines(const char* text) {
    for (; *text != '$'; ++text) {
        const char one[] = {*text, '$'};
        display_string(*text == '\n' ? "\r\n$" : one);
    }
}

// The refusal's line, gathered and written in pieces that end between
// characters, so that each converts whole for a console.
class error_line {
public:
    error_line() : handle_(GetStdHandle(STD_ERROR_HANDLE)) {
        DWORD mode = 0;
        console_ = GetConsoleMode(handle_, &mode) != 0;
    }

    void put(const char* bytes, DWORD size) {
        if (used_ + size > sizeof bytes_) {
            flush();
        }
        for (DWORD i = 0; i < size; ++i) {
            bytes_[used_++] = bytes[i];
        }
    }

    void put_lines(const char* text) {
        for (; *text != '$'; ++text) {
            if (*text == '\n') {
                put("\r", 1);
            }
            put(text, 1);
        }
    }

    // Best effort: there is nobody else to tell if standard error fails.
    void flush() {
        DWORD written = 0;
        if (console_) {
            const int units = MultiByteToWideChar(CP_UTF8, 0, bytes_, static_cast<int>(used_),
                                                  wide_, sizeof wide_ / sizeof wide_[0]);
            (void)WriteConsoleW(handle_, wide_, static_cast<DWORD>(units), &written, nullptr);
        } else {
            (void)WriteFile(handle_, bytes_, used_, &written, nullptr);
        }
        used_ = 0;
    }

private:
    HANDLE handle_;
    bool console_ = false;
    char bytes_[512];
    wchar_t wide_[512];
    DWORD used_ = 0;
};

}  // namespace

void answer_arguments() {
    // wchar_t is UTF-16 on Windows, as char16_t is.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    if (!first_argument(reinterpret_cast<const char16_t*>(GetCommandLineW()), argument)) {
        return;
    }
    switch (option_of(argument, option_style::windows)) {
        case option_asked::help:
            display_lines(help_usage_windows);
            display_lines(help_body);
            display_lines(help_more_windows);
            terminate_with_return_code(0);
        case option_asked::version:
            display_lines(version_text);
            terminate_with_return_code(0);
        case option_asked::refused:
            break;
    }
    static error_line line;
    line.put_lines(refusal_head);
    for (const char* at = argument; *at != '\0';) {
        const escaped_piece piece = escape_next(at);
        line.put(piece.text, piece.size);
        at += piece.used;
    }
    line.put_lines(refusal_tail);
    line.flush();
    terminate_with_return_code(usage_status);
}
