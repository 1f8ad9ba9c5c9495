// SPDX-License-Identifier: MIT
// The four services on Linux, straight onto the C library: write, read,
// localtime_r and _exit. Output is gathered in one buffer and written before
// input is read (from a terminal, by the editor, once it has the terminal)
// and before the process ends, so a run costs two or three writes, not one
// per text. Redirected input is taken one line exactly,
// looked at before it is read where the input allows it (tee, MSG_PEEK).

#include "platform/services.hpp"

#include "console/output_buffer.hpp"
#include "console/redirected_line.hpp"
#include "platform/posix/locale_width.hpp"
#include "platform/posix/terminal_line.hpp"
#include "platform/posix/write_all.hpp"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// The status a run ends with when its input cannot be read or its own
// output cannot be written.
constexpr int io_failure_status = 74;

// One line on standard error naming the cause, then the end of the run.
// The locale comes from the environment here only, so that the cause reads
// in the user's language while a normal run never loads a locale.
[[noreturn]] void fail_with(const char* head, int error) {
    (void)std::setlocale(LC_ALL, "");
    const char* reason = std::strerror(error);
    // Best effort: there is nobody else to tell if standard error fails too.
    (void)!write(STDERR_FILENO, head, std::strlen(head));
    (void)!write(STDERR_FILENO, reason, std::strlen(reason));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(io_failure_status);
}

[[noreturn]] void fail_on_output(int error) {
    fail_with("compleanno: impossibile scrivere sullo standard output: ", error);
}

// What was echoed of the line so far is not written: the run ends here.
[[noreturn]] void fail_on_input(int error) {
    fail_with("compleanno: impossibile leggere lo standard input: ", error);
}

void write_output(const char* bytes, std::size_t size) {
    if (!write_all(bytes, size)) {
        fail_on_output(errno);
    }
}

output_buffer<write_output> output;

// The echo of redirected input.
void put_output(const char* bytes, std::size_t size) { output.put(bytes, size); }

std::uint8_t chunk[4096];

// After a read that found nothing on a non-blocking standard input.
void wait_for_input() {
    pollfd readable{STDIN_FILENO, POLLIN, 0};
    while (poll(&readable, 1, -1) < 0) {
        if (errno != EINTR) {
            fail_on_input(errno);
        }
    }
}

// The outcome of one read-like call on standard input: the bytes it gave,
// 0 at the end of input. An interrupted call is made again, and so is one
// that would block, once input is readable. No standard input at all
// (EBADF) counts as its end; any other failure ends the run.
template <typename Call>
std::size_t bytes_from(Call call) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_for_input();
            continue;
        }
        if (errno == EBADF) {
            return 0;
        }
        fail_on_input(errno);
    }
}

std::size_t read_input(std::uint8_t* into, std::size_t size) {
    return bytes_from([&] { return read(STDIN_FILENO, into, size); });
}

// A file: read in chunks, and what follows the line is given back, so that
// a next reader starts on the next line.
void read_line_from_file(redirected_line& line) {
    for (;;) {
        const std::size_t n = read_input(chunk, sizeof chunk);
        if (n == 0) {
            return;
        }
        const std::size_t used = line.take(chunk, n);
        if (line.end() == line_end::cr_open && read_input(chunk, 1) == 1 &&
            line.take(chunk, 1) == 0) {
            (void)lseek(STDIN_FILENO, -1, SEEK_CUR);
        }
        if (line.end() != line_end::none) {
            if (used < n) {
                (void)lseek(STDIN_FILENO, static_cast<off_t>(used) - static_cast<off_t>(n), SEEK_CUR);
            }
            return;
        }
    }
}

// True when a byte can be read from standard input without waiting.
bool input_has_arrived() {
    pollfd readable{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&readable, 1, 0)) < 0 && errno == EINTR) {
    }
    return ready > 0 && (readable.revents & POLLIN) != 0;
}

// Anything that can neither give bytes back nor show them before they are
// taken (a terminal in its own line mode, a device): one byte at a time,
// so nothing past the line end is taken. The byte after a CR is not read,
// since it could not be given back; but on a pipe that cannot be looked at
// (no descriptor to spare for the look) a CR LF must still be one line
// end, so there the byte after a CR is read when it has already arrived,
// and one other than LF is lost to the next reader.
void read_line_bytewise(redirected_line& line, bool line_feed_after_cr) {
    while (line.end() == line_end::none && read_input(chunk, 1) == 1) {
        (void)line.take(chunk, 1);
    }
    if (line.end() == line_end::cr_open && line_feed_after_cr && input_has_arrived() &&
        read_input(chunk, 1) == 1) {
        (void)line.take(chunk, 1);
    }
}

// A pipe shows what it holds without giving it up by tee(2) into a private
// pipe, read back at once. -1 with errno set, as read.
ssize_t peek_pipe(std::uint8_t* into, std::size_t size, unsigned int flags) {
    static int copy[2] = {-1, -1};
    if (copy[0] < 0 && pipe2(copy, O_CLOEXEC) != 0) {
        return -1;
    }
    const ssize_t n = tee(STDIN_FILENO, copy[1], size, flags);
    for (ssize_t got = 0; got < n;) {
        const ssize_t m = read(copy[0], into + got, static_cast<std::size_t>(n - got));
        if (m > 0) {
            got += m;
        } else if (m == 0 || errno != EINTR) {
            errno = m == 0 ? EIO : errno;
            return -1;
        }
    }
    return n;
}

// A socket shows what it holds by recv(MSG_PEEK).
ssize_t peek_socket(std::uint8_t* into, std::size_t size, bool wait) {
    return recv(STDIN_FILENO, into, size, MSG_PEEK | (wait ? 0 : MSG_DONTWAIT));
}

// Takes size bytes that a look has shown to be there.
void take_seen(std::size_t size) {
    for (std::size_t taken = 0; taken < size;) {
        const std::size_t m = read_input(chunk, size - taken);
        if (m == 0) {
            break;
        }
        taken += m;
    }
}

// A pipe or a stream socket: each round looks at what has arrived, and then
// takes exactly the bytes up to the line end, so whatever follows stays for
// the next reader, however the bytes come in time. For a CR LF the LF is
// taken too when it has already arrived; the run does not wait for it. A
// look always starts at the first byte not yet taken, so a CR that ends a
// look is taken first and only then is the byte after it looked at. False
// when the pipe cannot be looked at (no private pipe, no tee): nothing has
// been taken since the last round, and the line goes on byte by byte.
bool read_line_looking_ahead(redirected_line& line, bool socket) {
    for (;;) {
        bool refused = false;
        const std::size_t n = bytes_from([&]() -> ssize_t {
            const ssize_t m = socket ? peek_socket(chunk, sizeof chunk, true)
                                     : peek_pipe(chunk, sizeof chunk, 0);
            if (m < 0 && !socket &&
                (errno == EINVAL || errno == ENOSYS || errno == EMFILE || errno == ENFILE)) {
                refused = true;
                return 0;
            }
            return m;
        });
        if (refused) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        take_seen(line.take(chunk, n));
        if (line.end() == line_end::cr_open) {
            std::uint8_t next = 0;
            const ssize_t seen = socket ? peek_socket(&next, 1, false)
                                        : peek_pipe(&next, 1, SPLICE_F_NONBLOCK);
            if (seen == 1 && line.take(&next, 1) == 1) {
                take_seen(1);
            }
        }
        if (line.end() != line_end::none) {
            return true;
        }
    }
}

// A socket that keeps message boundaries (datagram, seqpacket) gives a
// message whole or not at all: the part of a message past a line end
// could not be left for the next reader. So there a message is a line: a
// run takes exactly one message, the line being its bytes up to its first
// LF, CR or CR LF, or all of them; an empty message, or the end of a
// seqpacket connection, is an empty line. The whole message is read,
// however long, so a BS anywhere in it counts; what follows the line end
// within it is dropped, and the next message stays for the next reader.
void read_message_line(redirected_line& line) {
    // With MSG_TRUNC the look gives the size of the whole message.
    const std::size_t waiting = bytes_from(
        [] { return recv(STDIN_FILENO, chunk, sizeof chunk, MSG_PEEK | MSG_TRUNC); });
    std::uint8_t* into = chunk;
    std::size_t room = sizeof chunk;
    if (waiting > room) {
        void* mapped = mmap(nullptr, waiting, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            fail_on_input(errno);
        }
        into = static_cast<std::uint8_t*>(mapped);
        room = waiting;
    }
    // Another reader may have taken that message meanwhile: what counts is
    // the message this call takes, cut to the room there is.
    std::size_t n = bytes_from([&] { return recv(STDIN_FILENO, into, room, MSG_TRUNC); });
    if (n > room) {
        n = room;
    }
    (void)line.take(into, n);
}

bool keeps_message_boundaries() {
    int type = 0;
    socklen_t type_size = sizeof type;
    return getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &type_size) == 0 &&
           type != SOCK_STREAM;
}

// Reads one line from anything but a terminal in the editor's hands: up to
// the first LF, CR or CR LF, or the end of input, and nothing past it.
void read_line(redirected_line& line) {
    struct stat input {};
    const bool known = fstat(STDIN_FILENO, &input) == 0;
    if (known && S_ISSOCK(input.st_mode) && keeps_message_boundaries()) {
        read_message_line(line);
        return;
    }
    if (known && (S_ISFIFO(input.st_mode) || S_ISSOCK(input.st_mode))) {
        if (!read_line_looking_ahead(line, S_ISSOCK(input.st_mode))) {
            read_line_bytewise(line, true);
        }
        return;
    }
    if (known && (S_ISREG(input.st_mode) || S_ISBLK(input.st_mode)) &&
               lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0) {
        read_line_from_file(line);
        return;
    }
    // Anything else. When standard input cannot even be asked what it is,
    // the read says why.
    read_line_bytewise(line, false);
}

}  // namespace

void display_string(const char* text) { output.put_text(text); }

void buffered_keyboard_input(line_buffer_record& buffer) {
    // The prompt's line as it stands on the screen, to draw it again after
    // a stop: what the buffer holds after its last line feed.
    std::size_t line_start = output.used();
    while (line_start > 0 && output.bytes()[line_start - 1] != '\n') {
        --line_start;
    }
    const std::uint8_t max_kept = kept_at_most(buffer.capacity, sizeof buffer.text);
    const bool terminal = isatty(STDIN_FILENO) != 0;
    if (terminal) {
        // The editor writes the prompt itself, once it has the terminal.
        std::uint8_t typed = 0;
        int error = 0;
        const terminal_read outcome = read_terminal_line(buffer.text, max_kept, typed, error,
                                                         output.bytes(), output.used(), line_start);
        switch (outcome) {
            case terminal_read::done:
                buffer.count = typed;
                buffer.text[typed] = '\r';
                return;
            case terminal_read::echo_failed:
                fail_on_output(error);
            case terminal_read::input_failed:
                // The cause on a line of its own, not after the prompt.
                if (isatty(STDOUT_FILENO) != 0) {
                    (void)!write(STDOUT_FILENO, "\r\n", 2);
                }
                fail_on_input(error);
            case terminal_read::unavailable:
                break;  // the terminal's own line mode, below
        }
    }
    output.flush();
    // DOS echoes redirected input as it takes it, then the carriage return;
    // a terminal left in its own line mode has echoed the line already. On
    // a terminal the echo shows each byte in its visible form.
    const bool shown = !terminal && isatty(STDOUT_FILENO) != 0;
    if (shown) {
        // The widths of characters, to take one off the screen whole.
        (void)std::setlocale(LC_CTYPE, "");
    }
    const bool utf8 = shown && locale_is_utf8();
    redirected_line line(buffer.text, max_kept, terminal ? nullptr : put_output,
                         utf8 ? locale_width : nullptr, shown && !utf8 ? locale_letter : nullptr);
    read_line(line);
    const std::uint8_t count = line.finish();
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
    if (output.ends_within_line() && isatty(STDOUT_FILENO) != 0) {
        output.put("\r\n", 2);
    }
    output.flush();
    _exit(code);
}
