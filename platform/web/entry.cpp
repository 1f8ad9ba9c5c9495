// SPDX-License-Identifier: MIT
// The page's way in. A terminal program waits for its line; the page calls
// in instead: compleanno_start asks, compleanno_key feeds each key's bytes
// to the same line editor the terminals use, and once the line ends the
// dialogue answers and end_run hands the page the status.
//
// A run ends here by returning, not by unwinding out of the module: the
// module's stack pointer is its own global, which a throw through the
// import would leave where the run had taken it, a little lower each run,
// until the stack ran into the program's data.

#include "dialogue/dialogue.hpp"
#include "console/line_editor.hpp"
#include "platform/web/page.hpp"

#define COMPLEANNO_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// Room for the line as the editor shows it: four bytes a character at most.
char shown_line[4 * sizeof line_buffer.text];

constinit line_editor editor{line_buffer.text, 0, character_columns};

void show(const key_answer& answer) {
    put_bytes(answer.echo, answer.echo_size);
    if (editor.finished()) {
        // The echo goes out first, so that the answer is a write of its
        // own: the page reads that one out to a screen reader.
        flush_output();
        line_buffer.count = editor.count();
        line_buffer.text[line_buffer.count] = '\r';
        end_run(answer_date_line());
    }
}

}  // namespace

// A new run, as typing the program's name again starts one.
COMPLEANNO_EXPORT(compleanno_start) void compleanno_start() {
    line_buffer = line_buffer_record{};
    ask_date_of_birth();
    editor = line_editor{line_buffer.text, static_cast<std::uint8_t>(line_buffer.capacity - 1),
                         character_columns};
    flush_output();
}

// One byte of a key, as a terminal would send it; once the line has ended,
// the bytes after it are not taken. What it shows goes to the page with
// the end of the key (or of the run), in one write for a whole paste.
COMPLEANNO_EXPORT(compleanno_key) void compleanno_key(std::uint32_t byte) {
    if (!editor.finished()) {
        show(editor.feed(static_cast<std::uint8_t>(byte)));
    }
}

// The page's keys come whole: after each one, what the editor holds is
// typed text (a lone Esc shows as ^[).
COMPLEANNO_EXPORT(compleanno_key_end) void compleanno_key_end() {
    if (!editor.finished()) {
        show(editor.no_more_bytes());
        flush_output();
    }
}

// The line as the editor shows it, for the text input that mirrors it;
// gives back its size, the bytes at compleanno_line_bytes.
COMPLEANNO_EXPORT(compleanno_line) std::uint32_t compleanno_line() {
    return static_cast<std::uint32_t>(editor.draw_line(shown_line, sizeof shown_line));
}

COMPLEANNO_EXPORT(compleanno_line_bytes) const char* compleanno_line_bytes() { return shown_line; }
