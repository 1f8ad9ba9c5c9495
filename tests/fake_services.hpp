// A test double of the four services: the keystrokes and today's date are
// scripted, the output and the exit status are captured, and the end of the
// run comes back to the test instead of ending the process.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services.hpp"

struct scripted_run {
    std::string output;   // every byte display_string and the echo wrote
    int exit_status = -1; // -1 when the run never terminated
    int terminations = 0; // how many times terminate_with_return_code ran
    // One letter a service call, in order: D display, I input, S date, T end.
    std::string calls;
};

// Runs the whole dialogue once in-process. typed is the line as the input
// service delivers it (no line end; the service keeps at most capacity - 1
// bytes, like DOS); reported_count, when not -1, is the count the service
// claims instead of the true one, to see that the program holds it in.
scripted_run run_scripted(const std::string& typed, system_date date, int reported_count = -1);
