// SPDX-License-Identifier: MIT
// The answer: age and days left rendered into their slots between the fixed
// pieces.

#include "dialogue/dialogue.hpp"
#include "dialogue/texts.hpp"

std::uint8_t render_decimal(std::uint16_t value, char* destination) {
    // One digit, and one more for each power of ten that value reaches. A
    // 16-bit value has at most five: the count stops there, before the power
    // would pass 10,000 and wrap.
    std::uint8_t count = 1;
    for (std::uint16_t power = 10; value >= power && count < 5;
         power = static_cast<std::uint16_t>(power * 10U)) {
        ++count;
    }
    // Then the digits in place, from the last one back.
    char* digit = destination + count;
    do {
        *--digit = static_cast<char>('0' + value % 10U);
        value = static_cast<std::uint16_t>(value / 10U);
    } while (digit != destination);
    return count;
}

void print_result_line(std::uint16_t age, std::uint16_t days_left) {
    // Five digits and a '$' at most; the rest of each slot is never shown.
    char age_slot[16];
    char days_slot[16];
    age_slot[render_decimal(age, age_slot)] = '$';
    days_slot[render_decimal(days_left, days_slot)] = '$';

    print_text(msg_newline);
    print_text(msg_result_head);
    print_text(age_slot);
    print_text(msg_result_mid);
    print_text(days_slot);
    print_text(msg_result_tail);
    print_text(msg_newline);
}
