// SPDX-License-Identifier: MIT
// A test double of the services: the keystrokes and today's date are
// scripted, the output is captured, and the double plays the target's entry:
// it runs the dialogue and takes the status it gives back as the exit status.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services.hpp"

struct scripted_run {
    std::string output;   // every byte display_string and the echo wrote
    int exit_status = -1;
    // One letter a service call, in order: D display, I input, S date, and
    // T for the end of the run with its status.
    std::string calls;
    unsigned capacity_given = 0;  // the capacity byte the input service found
    line_buffer_record line{};    // line_buffer as the run left it
};

// Runs the whole dialogue once in-process. typed is the line as the input
// service delivers it (no line end; the service keeps at most capacity - 1
// bytes, like DOS); reported_count, when not -1, is the count the service
// claims instead of the true one, to see that the program holds it in.
scripted_run run_scripted(const std::string& typed, system_date date, int reported_count = -1);
