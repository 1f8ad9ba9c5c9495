// SPDX-License-Identifier: MIT
// The services on a web page. The program is a WebAssembly module with no
// C library; what a process gets from its system, the page gives it as four
// imported functions: the bytes for the screen, today's date from the
// browser's local clock, the end of the run with its status, and the
// columns a character takes. The page cannot wait inside a read, so there
// is no buffered_keyboard_input here: the page calls in with each key
// (entry.cpp), and the dialogue's two steps run around the line.

#include "platform/services.hpp"

#include "console/output_buffer.hpp"
#include "platform/web/page.hpp"

#define COMPLEANNO_IMPORT(name) __attribute__((import_module("page"), import_name(#name)))

COMPLEANNO_IMPORT(write) void page_write(const char* bytes, std::uint32_t size);
COMPLEANNO_IMPORT(today) std::uint32_t page_today();
// Comes back: the page records the status, and the call that led here
// returns to it.
COMPLEANNO_IMPORT(exit) void page_exit(std::uint32_t status);
COMPLEANNO_IMPORT(width) std::uint32_t page_width(const std::uint8_t* bytes, std::uint32_t size);

namespace {

// As on Linux: one write to the page for each call it makes into the
// program, and for a paste's echo one write each 512 bytes.
void write_page(const char* bytes, std::size_t size) {
    page_write(bytes, static_cast<std::uint32_t>(size));
}

output_buffer<write_page> output;

}  // namespace

void put_bytes(const char* bytes, std::uint32_t size) { output.put(bytes, size); }

void flush_output() { output.flush(); }

std::uint8_t character_columns(const std::uint8_t* bytes, std::uint8_t size) {
    return static_cast<std::uint8_t>(page_width(bytes, size));
}

void display_string(const char* text) { output.put_text(text); }

// year << 16 | month << 8 | day, as the page's Date gives them locally.
system_date get_system_date() {
    const std::uint32_t today = page_today();
    return system_date{static_cast<std::uint16_t>(today >> 16),
                       static_cast<std::uint8_t>(today >> 8), static_cast<std::uint8_t>(today)};
}

// Where the other targets end the process, the page's run ends: the page
// is not a process, and the module stays for the next run.
void end_run(std::uint8_t code) {
    // The screen is a terminal's: a rejection's message is ended here as on
    // a Linux terminal, so that the next run starts on a line of its own.
    if (output.ends_within_line()) {
        put_bytes("\r\n", 2);
    }
    flush_output();
    page_exit(code);
}
