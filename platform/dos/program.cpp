// The whole DOS program as one translation unit: the logic's own sources,
// unchanged, and the DOS services. Seeing all of it at once, the compiler
// inlines the stages that run once and reaches every record at its fixed
// address: the image comes out about a fifth smaller (1,030 bytes against
// 1,322, before the build cuts off the end of line_buffer) than from the
// files compiled one by one.

#include "platform/services.hpp"

// line_buffer goes last in the image, in a section of its own: only its
// capacity byte starts out other than zero, so the file ends right after
// that byte and the start-up code zeroes the rest of the record with the
// records that follow it (17 bytes less to load).
extern line_buffer_record line_buffer [[gnu::section(".line_buffer")]];

#include "calendar/next_birthday.cpp"
#include "date_entry/date_line.cpp"
#include "dialogue/result_line.cpp"
#include "dialogue/run_dialogue.cpp"
#include "platform/dos/services.cpp"

// The start-up code runs into this one; with the whole program visible to the
// compiler, this is the one name that must stay.
[[noreturn]] void run_dialogue() __attribute__((externally_visible));
