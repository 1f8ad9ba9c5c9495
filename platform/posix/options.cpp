// SPDX-License-Identifier: MIT
// --help, --version and the refusal of any other argument, as the options
// module decides and words them. The help and the version go through the
// same output service as the dialogue, so a standard output that cannot be
// written ends the run with status 74 and its message here too.

#include "platform/posix/options.hpp"

#include "console/options.hpp"
#include "platform/services.hpp"

#include <unistd.h>

namespace {

// The refusal's line, gathered so that it goes out in few writes.
char error_line[512];
std::size_t error_used = 0;

void flush_error() {
    // Best effort: there is nobody else to tell if standard error fails.
    (void)!write(STDERR_FILENO, error_line, error_used);
    error_used = 0;
}

void put_error(const char* bytes, std::size_t size) {
    if (error_used + size > sizeof error_line) {
        flush_error();
    }
    for (std::size_t i = 0; i < size; ++i) {
        error_line[error_used++] = bytes[i];
    }
}

void put_error_text(const char* text) {
    std::size_t size = 0;
    while (text[size] != '$') {
        ++size;
    }
    put_error(text, size);
}

}  // namespace

void answer_arguments(int argc, char** argv) {
    const char* const argument = argc > 1 ? argv[1] : "";
    switch (option_of(argument, option_style::posix)) {
        case option_asked::help:
            display_string(help_usage_posix);
            display_string(help_body);
            display_string(help_more_posix);
            terminate_with_return_code(0);
        case option_asked::version:
            display_string(version_text);
            terminate_with_return_code(0);
        case option_asked::refused:
            break;
    }
    put_error_text(refusal_head);
    for (const char* at = argument; *at != '\0';) {
        const escaped_piece piece = escape_next(at);
        put_error(piece.text, piece.size);
        at += piece.used;
    }
    put_error_text(refusal_tail);
    flush_error();
    terminate_with_return_code(usage_status);
}
