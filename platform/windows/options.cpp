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
#include "console/windows_command_line.hpp"
#include "platform/services.hpp"
#include "platform/windows/console_line.hpp"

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

// The refusal's pieces convert whole for a console.
static_assert(refusal_room <= write_room);

// Best effort: there is nobody else to tell if standard error fails. On a
// console the UTF-8 is written as the characters it holds.
void write_error(const char* bytes, std::size_t size) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    const UINT code_page = GetConsoleMode(handle, &mode) != 0 ? CP_UTF8 : 0;
    DWORD error = 0;
    (void)write_all(handle, code_page, bytes, static_cast<DWORD>(size), error);
}

}  // namespace

void answer_arguments() {
    // wchar_t is UTF-16 on Windows, as char16_t is.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    if (!first_argument(reinterpret_cast<const char16_t*>(GetCommandLineW()), argument)) {
        return;
    }
    terminate_with_return_code(
        answer_option(argument, option_style::windows, display_lines, write_error));
}
