// What every stage of a run needs of the run frame: printing a fixed text
// and ending the run. Kept apart from the rest of the dialogue so that the
// date entry and the calendar can use it without seeing anything else.
#pragma once

#include <cstdint>

// The code the run ends with; set by whichever stage ends it.
extern std::uint8_t exit_status;

// Shows one '$'-terminated text.
void print_text(const char* text);

// Ends the run with exit_status. Every run ends here, exactly once.
[[noreturn]] void end_run();

// Prints a message on the line after the input, with no line break after
// it, and ends the run with status. The format error and the two rejections
// of an unusable date all end this way.
[[noreturn]] void reject_line(const char* message, std::uint8_t status);
