// SPDX-License-Identifier: MIT
// The run: prompt, one line of input, the check, the parse and the
// calendar, then the answer or the one message that refuses the line.

#include "dialogue/dialogue.hpp"

#include "calendar/next_birthday.hpp"
#include "date_entry/date_line.hpp"
#include "dialogue/texts.hpp"

static_assert(sizeof(line_buffer_record) == 18, "capacity, count and 16 bytes of text");

constinit line_buffer_record line_buffer{};

namespace {

// The status of a run that refuses a month or a year.
constexpr std::uint8_t rejected_status = 255;

}  // namespace

void ask_date_of_birth() {
    line_buffer.capacity = sizeof line_buffer.text;

    print_text(msg_newline);
    print_text(msg_prompt);
}

std::uint8_t answer_date_line() {
    // The service promises at most capacity - 1 characters; holding the
    // count to the text area's size less one keeps the '$' inside it
    // whatever the service reports.
    if (line_buffer.count >= sizeof line_buffer.text) {
        line_buffer.count = sizeof line_buffer.text - 1;
    }
    line_buffer.text[line_buffer.count] = '$';
    print_text(msg_newline);

    const line_verdict verdict = check_date_line(line_buffer.text, line_buffer.count);
    if (!verdict.accepted) {
        print_text(msg_format_error);
        print_text(separator_set);
        return verdict.refused_code;
    }
    const birth_date_record birth_date = parse_date_fields(line_buffer.text, line_buffer.count);
    // Checked before the clock is read: the calendar knows only these months.
    if (!is_calendar_month(birth_date.month)) {
        print_text(msg_month_error);
        return rejected_status;
    }
    const system_date now = get_system_date();
    const calendar_date today{now.year, now.month, now.day};
    // The two years as unsigned words: a birth year above today's, however
    // it was typed, is in the future. Later this year is still answered.
    if (birth_date.year > today.year) {
        print_text(msg_year_error);
        return rejected_status;
    }
    const birthday_result_record birthday_result = compute_next_birthday(
        today, calendar_date{birth_date.year, birth_date.month, birth_date.day});
    print_result_line(birthday_result.age, birthday_result.days_left);
    return static_cast<std::uint8_t>(birthday_result.days_left & 0xFFU);
}

std::uint8_t run_dialogue() {
    ask_date_of_birth();
    buffered_keyboard_input(line_buffer);
    return answer_date_line();
}
