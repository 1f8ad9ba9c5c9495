// SPDX-License-Identifier: MIT
// The run of the program: one question, one answer. The one place that
// calls the services, picks the texts and decides the exit status.
#pragma once

#include <cstdint>

#include "platform/services.hpp"

// The record buffered_keyboard_input fills; after input the carriage
// return that ends the text is overwritten with '$'. Static because the DOS
// service writes it at a fixed address; the only state the dialogue keeps.
extern line_buffer_record line_buffer;

// The run is two steps around the one read of the line, so that a target
// that cannot wait inside a read (a web page, called in when a key comes)
// runs the same steps as the others.

// Prints the prompt and sets line_buffer up for buffered_keyboard_input.
void ask_date_of_birth();

// With the line in line_buffer: checks and parses it, computes and prints
// the answer, and gives back the exit status the run ends with: the code of
// the refused character after a format error, 255 after a rejected month
// or year, the low 8 bits of the days left after an answer.
std::uint8_t answer_date_line();

// The whole run, for a target whose input service waits for the line: the
// two steps with the read between them. The caller, each target's entry,
// ends the process with the status.
std::uint8_t run_dialogue();

// Shows one '$'-terminated text.
inline void print_text(const char* text) { display_string(text); }

// Writes the digits of value, read as unsigned, at the start of destination
// and gives back their number (1 to 5). Writes nothing else.
std::uint8_t render_decimal(std::uint16_t value, char* destination);

// Prints the answer line for age and days_left.
void print_result_line(std::uint16_t age, std::uint16_t days_left);
