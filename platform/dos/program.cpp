// SPDX-License-Identifier: MIT
// The whole DOS program as one translation unit: the dialogue's sources,
// unchanged, and the DOS services. Seeing all of it at once, the compiler
// inlines the stages that run once and reaches every record at its fixed
// address: the image comes out about a fifth smaller than from the files
// compiled one by one.

// NOLINTBEGIN(bugprone-suspicious-include): the sources, on purpose.
#include "dialogue/result_line.cpp"
#include "dialogue/run_dialogue.cpp"
#include "platform/dos/services.cpp"
// NOLINTEND(bugprone-suspicious-include)

// The entry: the start-up code runs into it (the linker script places it
// right after the start-up code), and it ends the process with the status
// the dialogue gives back. A plain name, visible to the linker script even
// with the whole program compiled as one unit.
extern "C" [[noreturn]] void dos_main() __attribute__((externally_visible));

void dos_main() { terminate_with_return_code(run_dialogue()); }
