// The run frame: prompt, one line of input, then the stages in order. The
// run never comes back here; it ends in the date entry (an unusable line),
// in the calendar (a birth year in the future) or after the result line.

#include "dialogue/dialogue.hpp"

#include "calendar/next_birthday.hpp"
#include "date_entry/date_line.hpp"
#include "dialogue/run_frame.hpp"
#include "dialogue/texts.hpp"

static_assert(sizeof msg_prompt - 1 == 43, "the prompt is 43 characters and its '$'");
static_assert(sizeof(line_buffer_record) == 18, "capacity, count and 16 bytes of text");

constinit line_buffer_record line_buffer{16, 0, {}};
constinit std::uint8_t exit_status = 0;

void print_text(const char* text) { display_string(text); }

void end_run() { terminate_with_return_code(exit_status); }

void run_dialogue() {
    // Every run starts from the records' initial values, whatever a run
    // before it in the same process left behind.
    line_buffer.capacity = sizeof line_buffer.text;
    line_buffer.count = 0;
    exit_status = 0;

    print_text(msg_newline);
    print_text(msg_prompt);
    buffered_keyboard_input(line_buffer);

    // The service promises at most capacity - 1 characters; holding the
    // count to the text area's size less one keeps the '$' inside it
    // whatever the service reports, or leaves in the capacity byte.
    if (line_buffer.count >= sizeof line_buffer.text) {
        line_buffer.count = sizeof line_buffer.text - 1;
    }
    line_buffer.text[line_buffer.count] = '$';
    print_text(msg_newline);

    check_date_line(line_buffer);
    parse_date_fields(line_buffer);
    check_birth_month();
    compute_next_birthday();
    print_result_line();
}
