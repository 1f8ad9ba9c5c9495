// SPDX-License-Identifier: MIT
#include "tests/fake_services.hpp"

#include <cstdio>
#include <cstdlib>

#include "dialogue/dialogue.hpp"

namespace {

// Stands in for the services the dialogue calls, with a script for input and a record of what
// happened. run_scripted loads the script into the variables below, points current at its own
// result and runs the dialogue, whose service calls append to that result. The services
// dereference current unchecked, so they work only during a run, and one run at a time.
scripted_run* current = nullptr;
std::string typed_line;
system_date scripted_date{};
// A negative value lets the input service report the true count.
int claimed_count = -1;

}  // namespace

void display_string(const char* text) {
    current->calls += 'D';
    for (; *text != '$'; ++text) {
        current->output += *text;
    }
}

void buffered_keyboard_input(line_buffer_record& buffer) {
    current->calls += 'I';
    current->capacity_given = buffer.capacity;
    std::size_t kept = typed_line.size();
    // One byte is kept back for the carriage return: with capacity 16, 20 typed characters leave
    // 15, and the return goes in text[15].
    if (kept > buffer.capacity - 1U) {
        kept = buffer.capacity - 1U;
    }
    for (std::size_t i = 0; i < kept; ++i) {
        buffer.text[i] = static_cast<std::uint8_t>(typed_line[i]);
    }
    buffer.text[kept] = '\r';
    buffer.count = static_cast<std::uint8_t>(kept);
    // Only the count is falsified; the stored text and the echo keep the true length.
    if (claimed_count >= 0) {
        buffer.count = static_cast<std::uint8_t>(claimed_count);
    }
    current->output.append(typed_line, 0, kept);
    current->output += '\r';
}

system_date get_system_date() {
    current->calls += 'S';
    return scripted_date;
}

// Only an entry ends the process, and here the entry is run_scripted: the
// dialogue itself must never get here.
void terminate_with_return_code(std::uint8_t code) {
    std::fprintf(stderr, "the dialogue ended the process itself, with %u\n", unsigned{code});
    std::abort();
}

scripted_run run_scripted(const std::string& typed, system_date date, int reported_count) {
    scripted_run run;
    current = &run;
    typed_line = typed;
    scripted_date = date;
    claimed_count = reported_count;
    // Whatever an earlier run left in the record must change nothing.
    line_buffer.capacity = 0xAA;
    line_buffer.count = 0xAA;
    for (std::uint8_t& byte : line_buffer.text) {
        byte = 0xAA;
    }
    run.exit_status = run_dialogue();
    // Added here because the terminate service aborts instead of recording a letter.
    run.calls += 'T';
    run.line = line_buffer;
    // run is a local, so the pointer must not outlive this call.
    current = nullptr;
    return run;
}
