// SPDX-License-Identifier: MIT
// What the page's entry (entry.cpp) needs of its services beside the four
// of platform/services.hpp: the echo goes out with the program's texts.
#pragma once

#include <cstdint>

// Queues bytes for the screen; flush_output hands them to the page.
void put_bytes(const char* bytes, std::uint32_t size);
void flush_output();

// The end of a run: its last bytes go out and the page gets the status.
// Unlike terminate_with_return_code, it comes back.
void end_run(std::uint8_t code);

// The columns a UTF-8 character takes, as the page's screen draws it.
std::uint8_t character_columns(const std::uint8_t* bytes, std::uint8_t size);
