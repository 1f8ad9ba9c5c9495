// SPDX-License-Identifier: MIT
// The Windows program's entry, called by the loader in place of a C
// runtime's start-up code: the program needs no C runtime, and reads its
// command line itself.

#include "dialogue/dialogue.hpp"
#include "platform/windows/options.hpp"

extern "C" [[noreturn]] void compleanno_entry() {
    answer_arguments();
    terminate_with_return_code(run_dialogue());
}
