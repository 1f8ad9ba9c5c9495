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

HANDLE error_handle = nullptr;
UINT error_code_page = 0;  // CP_UTF8 for a console

// Best effort: there is nobody else to tell if standard error fails.
void write_error(const char* bytes, std::size_t size) {
    DWORD error = 0;
    (void)write_all(error_handle, error_code_page, bytes, static_cast<DWORD>(size), error);
}

}  // namespace

void answer_arguments() {
    // wchar_t is UTF-16 on Windows, as char16_t is.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    if (!first_argument(reinterpret_cast<const char16_t*>(GetCommandLineW()), argument)) {
        return;
    }
    const option_asked asked = option_of(argument, option_style::windows);
    if (asked == option_asked::refused) {
        error_handle = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        error_code_page = GetConsoleMode(error_handle, &mode) != 0 ? CP_UTF8 : 0;
        write_refusal(argument, true, write_error);
        terminate_with_return_code(usage_status);
    }
    std::uint8_t i = 0;
    while (const char* const text = answer_text(asked, option_style::windows, i++)) {
        display_lines(text);
    }
    terminate_with_return_code(0);
}
