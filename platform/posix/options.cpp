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

void write_error(const char* bytes, std::size_t size) {
    // Best effort: there is nobody else to tell if standard error fails.
    (void)!write(STDERR_FILENO, bytes, size);
}

}  // namespace

void answer_arguments(int argc, char** argv) {
    terminate_with_return_code(
        answer_option(argc > 1 ? argv[1] : "", option_style::posix, display_string, write_error));
}
