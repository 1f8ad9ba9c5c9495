#include "date_entry/date_line.hpp"

#include "dialogue/run_frame.hpp"

constinit birth_date_record birth_date{0, 0, 0};
constinit parse_state_record parse_state{0, 1, 0, 0};

namespace {

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

bool is_separator(std::uint8_t c) {
    for (const char* s = separator_set; *s != '$'; ++s) {
        if (c == static_cast<std::uint8_t>(*s)) {
            return true;
        }
    }
    return false;
}

// The record has room for three groups; a fourth and further group, counting
// from the right, is read and dropped.
void store_group() {
    switch (parse_state.group_count) {
    case 1: birth_date.year = parse_state.group_value; break;
    case 2: birth_date.month = parse_state.group_value; break;
    case 3: birth_date.day = parse_state.group_value; break;
    default: break;
    }
}

}  // namespace

void check_date_line(const line_buffer_record& line) {
    // Position 0 is examined even on an empty line, where it holds the '$'
    // written over the carriage return: so an empty line fails with 36.
    std::uint8_t position = 0;
    do {
        const std::uint8_t c = line.text[position];
        if (!is_digit(c) && !is_separator(c)) {
            print_text(msg_format_error);
            print_text(separator_set);
            exit_status = c;
            end_run();
        }
        ++position;
    } while (position < line.count);
}

void parse_date_fields(const line_buffer_record& line) {
    birth_date = birth_date_record{0, 0, 0};
    parse_state = parse_state_record{0, 1, 0, 0};

    for (std::uint8_t position = line.count; position-- > 0;) {
        const std::uint8_t c = line.text[position];
        if (is_digit(c)) {
            if (parse_state.in_number == 0) {
                parse_state.in_number = 1;
                parse_state.group_value = 0;
                parse_state.place_value = 1;
                ++parse_state.group_count;
            }
            parse_state.group_value = static_cast<std::uint16_t>(
                parse_state.group_value + (c & 0x0FU) * parse_state.place_value);
            parse_state.place_value = static_cast<std::uint16_t>(parse_state.place_value * 10U);
        } else if (parse_state.in_number == 1) {
            parse_state.in_number = 0;
            store_group();
        }
    }
    // The leftmost group ends at the start of the line.
    if (parse_state.in_number == 1) {
        store_group();
    }
}

void check_birth_month() {
    if (birth_date.month < 1 || birth_date.month > 12) {
        print_text(msg_month_error);
        exit_status = 255;
        end_run();
    }
}
