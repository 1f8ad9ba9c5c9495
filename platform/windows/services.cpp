// SPDX-License-Identifier: MIT
// The four services on Windows, straight onto KERNEL32: the standard
// handles, ReadFile/ReadConsole, WriteFile, GetLocalTime and ExitProcess.
// As on Linux, output is gathered in one buffer and written before input is
// read and before the process ends.

#include "platform/services.hpp"

#include "console/output_buffer.hpp"
#include "console/redirected_line.hpp"
#include "platform/windows/console_line.hpp"

#include <windows.h>

namespace {


// The status a run ends with when its input cannot be read or its own
// output cannot be written.
constexpr UINT io_failure_status = 74;

// The cause as the Linux program gives it in the C locale (the C library's
// text for the errno that the same failure has there), so that both print
// the same line: a full disk, a reader gone away, a handle not open for
// writing, a read the input refuses.
const char* reason_of(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "No space left on device";
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return "Broken pipe";
        case ERROR_INVALID_HANDLE:
        case ERROR_ACCESS_DENIED:
            return "Bad file descriptor";
        case ERROR_INVALID_PARAMETER:
            return "Invalid argument";
        case ERROR_DIRECTORY:
            return "Is a directory";
        default:
            return "Input/output error";
    }
}

void write_error_text(HANDLE error_handle, const char* text) {
    DWORD size = 0;
    while (text[size] != '\0') {
        ++size;
    }
    DWORD error = 0;
    (void)write_all(error_handle, 0, text, size, error);
}

// One line on standard error naming the cause, then the end of the run.
[[noreturn]] void fail_with(const char* head, DWORD error) {
    give_back_console();
    // Best effort: there is nobody else to tell if standard error fails too.
    const HANDLE error_handle = GetStdHandle(STD_ERROR_HANDLE);
    write_error_text(error_handle, head);
    write_error_text(error_handle, reason_of(error));
    write_error_text(error_handle, "\n");
    ExitProcess(io_failure_status);
}

[[noreturn]] void fail_on_output(DWORD error) {
    fail_with("compleanno: impossibile scrivere sullo standard output: ", error);
}

// What was echoed of the line so far is not written: the run ends here.
[[noreturn]] void fail_on_input(DWORD error) {
    fail_with("compleanno: impossibile leggere lo standard input: ", error);
}

// A failed read that counts as the end of input: a pipe whose writer has
// gone, no standard input or one not open for reading, and a handle that
// is no file to read (under Wine, a closed standard input shows as one).
bool is_end_of_input(DWORD error) {
    switch (error) {
        case ERROR_BROKEN_PIPE:
        case ERROR_HANDLE_EOF:
        case ERROR_INVALID_HANDLE:
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_FUNCTION:
            return true;
        default:
            return false;
    }
}

// A directory given as standard input, which no read can take a line from:
// the read fails, as on Linux. Under Wine, though, a standard input that
// the shell closed shows as the current directory (Wine's first open of
// it takes descriptor 0), and that one is no input at all. Told apart by
// the directory's file id.
bool is_directory_given(HANDLE in) {
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(in, FileStandardInfo, &standard, sizeof standard) == 0 ||
        standard.Directory == 0) {
        return false;
    }
    const HANDLE here = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (here == INVALID_HANDLE_VALUE) {
        return true;
    }
    FILE_ID_INFO given;
    FILE_ID_INFO current;
    const BOOL known = GetFileInformationByHandleEx(in, FileIdInfo, &given, sizeof given) != 0 &&
                       GetFileInformationByHandleEx(here, FileIdInfo, &current, sizeof current) != 0;
    CloseHandle(here);
    if (known == 0) {
        return true;
    }
    // The volume's serial number is left out: Wine gives none for a
    // descriptor it did not open by name.
    for (std::size_t i = 0; i < sizeof given.FileId.Identifier; ++i) {
        if (given.FileId.Identifier[i] != current.FileId.Identifier[i]) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The one writer of the program: the output, the echo on a console, the
// refusal and the cause of a failure all come here.
bool write_all(HANDLE handle, UINT code_page, const char* bytes, DWORD size, DWORD& error) {
    // Static, not on the stack: the room of the refusal's pieces.
    static WCHAR wide[write_room];
    const void* next = bytes;
    DWORD left = size;
    DWORD unit = 1;
    if (code_page != 0) {
        left = static_cast<DWORD>(
            MultiByteToWideChar(code_page, 0, bytes, static_cast<int>(size), wide, write_room));
        next = wide;
        unit = sizeof wide[0];
    }
    while (left > 0) {
        DWORD written = 0;
        const BOOL ok = code_page != 0 ? WriteConsoleW(handle, next, left, &written, nullptr)
                                       : WriteFile(handle, next, left, &written, nullptr);
        if (ok == 0) {
            error = GetLastError();
            return false;
        }
        if (written == 0) {
            error = ERROR_IO_DEVICE;
            return false;
        }
        next = static_cast<const char*>(next) + static_cast<std::size_t>(written) * unit;
        left -= written;
    }
    return true;
}

namespace {

void write_output(const char* bytes, std::size_t size) {
    DWORD error = 0;
    if (!write_all(GetStdHandle(STD_OUTPUT_HANDLE), 0, bytes, static_cast<DWORD>(size), error)) {
        fail_on_output(error);
    }
}

output_buffer<write_output> output;

// The echo of redirected input.
void put_output(const char* bytes, std::size_t size) { output.put(bytes, size); }

// Static, not on the stack: a frame over a page would need the C runtime's
// stack probe.
std::uint8_t chunk[4096];

// The bytes of redirected input, one at a time. A pipe is read byte by
// byte, so that nothing past the line is taken from it; a file is read in
// chunks, and what was read past the line is given back with
// SetFilePointerEx, so that a next reader starts on the next line.
class input_bytes {
public:
    explicit input_bytes(HANDLE in) : in_(in), type_(GetFileType(in)) {}

    // False at the end of input.
    bool next(std::uint8_t& byte) {
        if (used_ == filled_ && !refill()) {
            return false;
        }
        byte = chunk[used_++];
        return true;
    }

    // The LF of a CR LF: taken when it is the next byte. A pipe is looked
    // at first, and its next byte read only when the look shows an LF, so
    // any other byte stays for the next reader; one that holds nothing yet
    // is not waited for. A pipe that cannot be looked at (under Wine, a
    // Unix pipe or socket: error 50) has its next byte read, waited for as
    // needed, since only reading it can tell an LF: that is the rest of
    // the line end, and any other byte is lost to the next reader, which
    // is rarer than a CR LF.
    void take_line_feed(redirected_line& line) {
        if (used_ == filled_) {
            if (type_ == FILE_TYPE_PIPE) {
                char next[1];
                DWORD seen = 0;
                if (PeekNamedPipe(in_, next, sizeof next, &seen, nullptr, nullptr) != 0) {
                    if (seen == 0 || next[0] != '\n') {
                        return;
                    }
                } else if (!cannot_be_looked_at(GetLastError())) {
                    return;
                }
            } else if (type_ != FILE_TYPE_DISK) {
                return;
            }
            if (!refill()) {
                return;
            }
        }
        used_ += static_cast<DWORD>(line.take(chunk + used_, 1));
    }

    void give_back_rest() {
        const DWORD unread = filled_ - used_;
        if (type_ == FILE_TYPE_DISK && unread > 0) {
            LARGE_INTEGER back{};
            back.QuadPart = -static_cast<LONGLONG>(unread);
            (void)SetFilePointerEx(in_, back, nullptr, FILE_CURRENT);
        }
        used_ = filled_;
    }

private:
    static bool cannot_be_looked_at(DWORD error) {
        return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
    }

    // A pipe in PIPE_NOWAIT mode answers a read with nothing there by
    // ERROR_NO_DATA: the run waits for input, as it does on Linux for a
    // non-blocking one, without changing the mode of a handle it may
    // share. Such a pipe offers nothing to wait on, so the read is made
    // again after a pause. A pipe in message mode answers a read shorter
    // than its message by ERROR_MORE_DATA, with the bytes delivered and
    // the rest of the message left for the next read: bytes read, as from
    // a byte-mode pipe. False, with the error as the last error, when the
    // read fails otherwise.
    bool read_waiting(DWORD size, DWORD& n) {
        while (ReadFile(in_, chunk, size, &n, nullptr) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_MORE_DATA) {
                break;
            }
            if (error != ERROR_NO_DATA) {
                return false;
            }
            Sleep(pause_ms);
        }
        return true;
    }

    bool refill() {
        DWORD n = 0;
        used_ = 0;
        filled_ = 0;
        if (!read_waiting(type_ == FILE_TYPE_DISK ? sizeof chunk : 1, n)) {
            const DWORD error = GetLastError();
            if (is_directory_given(in_)) {
                fail_on_input(ERROR_DIRECTORY);
            }
            if (!is_end_of_input(error)) {
                fail_on_input(error);
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        filled_ = n;
        return true;
    }

    static constexpr DWORD pause_ms = 10;

    HANDLE in_;
    DWORD type_;
    DWORD used_ = 0;
    DWORD filled_ = 0;
};

void put_console_echo(const char* bytes, std::size_t size) {
    DWORD error = 0;
    if (!echo_on_console(bytes, size, error)) {
        fail_on_output(error);
    }
}

// One line of redirected input (console/redirected_line.hpp says how DOS
// takes it), and nothing past it: what was read past its end is given
// back. echo is false for a console left in its own line input, which has
// echoed the line itself; on a console the echo shows no byte raw that
// the console would act on.
std::uint8_t read_redirected_line(HANDLE in, std::uint8_t* text, std::uint8_t max_kept,
                                  bool echo) {
    input_bytes bytes(in);
    UINT code_page = 0;
    const bool to_console = echo && open_console_echo(code_page);
    const bool utf8 = code_page == CP_UTF8;
    redirected_line line(text, max_kept,
                         !echo ? nullptr : to_console ? put_console_echo : put_output,
                         to_console && utf8 ? console_cells_utf8 : nullptr,
                         to_console && !utf8 ? is_code_page_letter : nullptr);
    std::uint8_t byte = 0;
    while (line.end() == line_end::none && bytes.next(byte)) {
        (void)line.take(&byte, 1);
    }
    if (line.end() == line_end::cr_open) {
        bytes.take_line_feed(line);
    }
    bytes.give_back_rest();
    return line.finish();
}

}  // namespace

void display_string(const char* text) { put_output(text, dollar_text_size(text)); }

void buffered_keyboard_input(line_buffer_record& buffer) {
    const std::uint8_t max_kept = kept_at_most(buffer.capacity, sizeof buffer.text);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    // The console is taken before the prompt is written out, so that keys
    // typed the moment it shows are edited as typed later.
    const console_take taken = take_console(in);
    output.flush();
    std::uint8_t count = 0;
    DWORD error = 0;
    switch (taken) {
        case console_take::taken:
            if (!read_console_line(buffer.text, max_kept, count, error)) {
                fail_on_output(error);
            }
            break;
        case console_take::not_a_console:
            count = read_redirected_line(in, buffer.text, max_kept, true);
            break;
        case console_take::unavailable:
            count = read_redirected_line(in, buffer.text, max_kept, false);
            break;
    }
    buffer.count = count;
    buffer.text[count] = '\r';
}

system_date get_system_date() {
    SYSTEMTIME local;
    GetLocalTime(&local);
    return system_date{local.wYear, static_cast<std::uint8_t>(local.wMonth),
                       static_cast<std::uint8_t>(local.wDay)};
}

void terminate_with_return_code(std::uint8_t code) {
    output.flush();
    ExitProcess(code);
}
