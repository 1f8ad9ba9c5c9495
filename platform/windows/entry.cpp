// SPDX-License-Identifier: MIT
// The Windows program's entry, called by the loader in place of a C
// runtime's start-up code: the program needs no C runtime, and its
// command line is ignored, as on DOS.

#include "dialogue/dialogue.hpp"

extern "C" [[noreturn]] void compleanno_entry() { terminate_with_return_code(run_dialogue()); }
