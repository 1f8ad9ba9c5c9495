#include "tests/fake_services.hpp"

#include <csetjmp>

#include "dialogue/dialogue.hpp"

namespace {

std::jmp_buf run_end;
scripted_run* current = nullptr;
std::string typed_line;
system_date scripted_date{};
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
    std::size_t kept = typed_line.size();
    if (kept > buffer.capacity - 1U) {
        kept = buffer.capacity - 1U;
    }
    for (std::size_t i = 0; i < kept; ++i) {
        buffer.text[i] = static_cast<std::uint8_t>(typed_line[i]);
    }
    buffer.text[kept] = '\r';
    buffer.count = static_cast<std::uint8_t>(kept);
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

void terminate_with_return_code(std::uint8_t code) {
    current->calls += 'T';
    ++current->terminations;
    current->exit_status = code;
    std::longjmp(run_end, 1);
}

scripted_run run_scripted(const std::string& typed, system_date date, int reported_count) {
    scripted_run run;
    current = &run;
    typed_line = typed;
    scripted_date = date;
    claimed_count = reported_count;
    // Nothing on the way from here to terminate_with_return_code has a
    // destructor to run, so jumping back over it is sound.
    if (setjmp(run_end) == 0) {
        run_dialogue();
    }
    current = nullptr;
    return run;
}
