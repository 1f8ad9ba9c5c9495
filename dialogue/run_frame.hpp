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

