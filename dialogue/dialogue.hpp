// The run of the program: one question, one answer, no return.
#pragma once

#include "platform/services.hpp"

// Filled by buffered_keyboard_input; read by the date entry. After input the
// carriage return that ends the text is overwritten with '$'.
extern line_buffer_record line_buffer;

// The program's entry: asks for the date of birth, checks and parses it,
// computes and prints the answer, and ends the process. Never returns.
[[noreturn]] void run_dialogue();

// Writes the digits of value, read as unsigned, at the start of destination
// and gives back their number (1 to 5). Writes nothing else.
std::uint8_t render_decimal(std::uint16_t value, char* destination);

// Prints the answer from birthday_result and ends the run.
[[noreturn]] void print_result_line();
