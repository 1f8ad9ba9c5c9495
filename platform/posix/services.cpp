// The four services on Linux, straight onto the C library: write, read,
// localtime_r and _exit. Output is gathered in one buffer and written before
// input is read and before the process ends, so a run costs two or three
// writes, not one per text.

#include "platform/services.hpp"

#include "platform/posix/terminal_line.hpp"
#include "platform/posix/write_all.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// More than a whole run ever prints; a fuller buffer is written out early.
char output[512];
std::size_t output_used = 0;

// The status a run ends with when its own output cannot be written.
constexpr int write_failure_status = 74;

[[noreturn]] void fail_on_output(int error) {
    static const char head[] = "compleanno: impossibile scrivere sullo standard output: ";
    const char* reason = std::strerror(error);
    // Best effort: there is nobody else to tell if standard error fails too.
    (void)!write(STDERR_FILENO, head, sizeof head - 1);
    (void)!write(STDERR_FILENO, reason, std::strlen(reason));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(write_failure_status);
}

void flush_output() {
    if (!write_all(output, output_used)) {
        fail_on_output(errno);
    }
    output_used = 0;
}

void put_byte(char c) {
    if (output_used == sizeof output) {
        flush_output();
    }
    output[output_used++] = c;
}

// Reads one line from a pipe or a file: up to the first LF or CR or the end
// of input. The first max_kept bytes are kept; the rest of the line is
// dropped. Every other byte value is an ordinary character.
std::uint8_t read_line(std::uint8_t* text, std::uint8_t max_kept) {
    static char chunk[4096];
    std::uint8_t kept = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return kept;  // end of input; an unreadable input counts as one
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n' || c == '\r') {
                // Give back what follows the line where the input allows it
                // (a file), so that a next reader starts on the next line.
                // A pipe refuses and loses nothing that matters here.
                if (i + 1 < n) {
                    (void)lseek(STDIN_FILENO, static_cast<off_t>(i + 1 - n), SEEK_CUR);
                }
                return kept;
            }
            if (kept < max_kept) {
                text[kept++] = static_cast<std::uint8_t>(c);
            }
        }
    }
}

}  // namespace

void display_string(const char* text) {
    for (; *text != '$'; ++text) {
        put_byte(*text);
    }
}

void buffered_keyboard_input(line_buffer_record& buffer) {
    // The prompt's line as it stands on the screen, to draw it again after
    // a stop: what the buffer holds after its last line feed.
    std::size_t line_start = output_used;
    while (line_start > 0 && output[line_start - 1] != '\n') {
        --line_start;
    }
    const std::size_t prompt_size = output_used - line_start;
    flush_output();
    std::uint8_t room = buffer.capacity;
    if (room > sizeof buffer.text) {
        room = sizeof buffer.text;
    }
    const std::uint8_t max_kept = room > 0 ? static_cast<std::uint8_t>(room - 1) : 0;
    const bool terminal = isatty(STDIN_FILENO) != 0;
    if (terminal) {
        std::uint8_t typed = 0;
        int error = 0;
        switch (read_terminal_line(buffer.text, max_kept, typed, error, output + line_start,
                                   prompt_size)) {
            case terminal_read::done:
                buffer.count = typed;
                buffer.text[typed] = '\r';
                return;
            case terminal_read::echo_failed:
                fail_on_output(error);
            case terminal_read::unavailable:
                break;  // the terminal's own line mode, below
        }
    }
    const std::uint8_t count = read_line(buffer.text, max_kept);
    // DOS echoes redirected input, then the carriage return; a terminal left
    // in its own line mode has echoed the line already.
    if (!terminal) {
        for (std::uint8_t i = 0; i < count; ++i) {
            put_byte(static_cast<char>(buffer.text[i]));
        }
        put_byte('\r');
    }
    buffer.count = count;
    buffer.text[count] = '\r';
}

system_date get_system_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        // Only a clock far outside any calendar gets here.
        return system_date{1980, 1, 1};
    }
    return system_date{static_cast<std::uint16_t>(local.tm_year + 1900),
                       static_cast<std::uint8_t>(local.tm_mon + 1),
                       static_cast<std::uint8_t>(local.tm_mday)};
}

void terminate_with_return_code(std::uint8_t code) {
    // A rejection's message ends without a line break, as the DOS command
    // interpreter starts its prompt on a fresh line by itself; a Unix shell
    // does not, so on a terminal the line is ended here. Piped and
    // redirected output keeps the DOS program's bytes.
    if (output_used > 0 && output[output_used - 1] != '\n' && isatty(STDOUT_FILENO) != 0) {
        put_byte('\r');
        put_byte('\n');
    }
    flush_output();
    _exit(code);
}
