// SPDX-License-Identifier: MIT
// The DOS line editor on a Windows console: the console's input mode set
// for the read only, the keys read as console input events and fed to the
// shared line editor in the console's input code page, its echo written at
// once, and a console control handler that gives the mode back on Ctrl-C.
//
// Key events rather than ReadConsole's characters: ReadConsole gives no
// character for the arrow keys, and the Left arrow is one of the editor's.

#include "platform/windows/console_line.hpp"

#include "console/line_editor.hpp"

namespace {

HANDLE console_input = nullptr;
DWORD original_mode = 0;
volatile LONG editing = 0;

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed or the
// console goes away. Ctrl-C and Ctrl-Break end the program as interrupted,
// with the status Windows gives that (Wine's own handler would end it with
// 0, like a success); other events go on to the default handler, which
// ends the process.
BOOL WINAPI on_console_event(DWORD event) {
    if (InterlockedExchange(&editing, 0) != 0) {
        (void)SetConsoleMode(console_input, original_mode);
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    return FALSE;
}

// The keys come in the console's input code page, as DOS has them: é on
// code page 850 is the one byte 0x82. Which of the bytes from 0x80 up are
// that code page's letters, found once per line; the rest (a byte that
// maps to a C1 control, or to nothing, or that starts a two-byte
// character) keep the editor's visible form.
UINT input_code_page = 0;
bool letters[128] = {};

void find_letters(UINT code_page) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const char narrow = static_cast<char>(byte);
        WCHAR wide = 0;
        letters[byte - 0x80] =
            MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &narrow, 1, &wide, 1) == 1 &&
            wide >= 0xA0;
    }
}

}  // namespace

bool is_code_page_letter(std::uint8_t byte) { return letters[byte & 0x7F]; }

namespace {


// How long the editor waits for the rest of a key's bytes; a console
// delivers a key's character at once, so only a lone ESC ever waits.
constexpr DWORD pending_wait_ms = 50;

// The sequence a terminal sends for the Left arrow, for the editor, and
// the Escape key.
constexpr std::uint8_t left_arrow[] = {27, '[', 'D'};
constexpr std::uint8_t escape = 27;

// Standard output when it is a console: the echo, in the input code page,
// is decoded and written as the characters it holds, whatever the
// console's output code page. Elsewhere its bytes are written as they are.
HANDLE console_output = nullptr;
UINT output_code_page = 0;

bool echo(const key_answer& answer, DWORD& error) {
    if (answer.echo_size == 0) {
        return true;
    }
    HANDLE handle = console_output;
    UINT code_page = input_code_page;
    if (handle == nullptr) {
        handle = GetStdHandle(STD_OUTPUT_HANDLE);
        code_page = 0;
    }
    return write_all(handle, code_page, answer.echo, answer.echo_size, error);
}

// Feeds bytes to the editor and echoes its answers; true once the line
// has ended (or the echo failed, with ok false).
bool feed(line_editor& editor, const std::uint8_t* bytes, std::size_t size, bool& ok,
          DWORD& error) {
    for (std::size_t i = 0; i < size && !editor.finished(); ++i) {
        if (!echo(editor.feed(bytes[i]), error)) {
            ok = false;
            return true;
        }
    }
    return editor.finished();
}

// The character of a key event in the input code page: its bytes in out,
// their number returned; 0 for a key without one. The first half of a
// character beyond U+FFFF is held in pending until its second half comes.
int key_bytes(const KEY_EVENT_RECORD& key, WCHAR& pending, std::uint8_t (&out)[4]) {
    const WCHAR character = key.uChar.UnicodeChar;
    if (character == 0) {
        return 0;
    }
    WCHAR wide[2] = {character, 0};
    int size = 1;
    if (character >= 0xD800 && character <= 0xDBFF) {
        pending = character;
        return 0;
    }
    if (character >= 0xDC00 && character <= 0xDFFF && pending != 0) {
        wide[0] = pending;
        wide[1] = character;
        size = 2;
    }
    pending = 0;
    return WideCharToMultiByte(input_code_page, 0, wide, size, reinterpret_cast<char*>(out),
                               sizeof out, nullptr, nullptr);
}

// Reads key events until the line ends. False, with error set, when the
// echo cannot be written.
bool edit_line(line_editor& editor, DWORD& error) {
    bool ok = true;
    WCHAR pending = 0;
    for (;;) {
        if (editor.waiting() &&
            WaitForSingleObject(console_input, pending_wait_ms) == WAIT_TIMEOUT) {
            if (!echo(editor.no_more_bytes(), error)) {
                return false;
            }
            continue;
        }
        INPUT_RECORD record;
        DWORD n = 0;
        if (ReadConsoleInputW(console_input, &record, 1, &n) == 0 || n == 0) {
            return echo(editor.end_of_input(), error);
        }
        if (record.EventType != KEY_EVENT) {
            continue;  // the mouse, focus, a resized window
        }
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        // A key's release brings nothing, but for the one of Alt after a
        // number typed on the keypad: it brings the character so typed.
        if (key.bKeyDown == 0 && key.wVirtualKeyCode != VK_MENU) {
            continue;
        }
        std::uint8_t character[4];
        const std::uint8_t* bytes = character;
        auto size = static_cast<std::size_t>(key_bytes(key, pending, character));
        if (key.wVirtualKeyCode == VK_LEFT && key.bKeyDown != 0) {
            bytes = left_arrow;
            size = sizeof left_arrow;
        } else if (size == 0 && key.wVirtualKeyCode == VK_ESCAPE) {
            // Some consoles give the Escape key no character.
            bytes = &escape;
            size = 1;
        }
        const WORD repeats = key.bKeyDown != 0 && key.wRepeatCount > 0 ? key.wRepeatCount : 1;
        for (WORD repeat = 0; repeat < repeats; ++repeat) {
            const bool ended = feed(editor, bytes, size, ok, error);
            // Every other key without a character (Shift, F1, the other
            // arrows) is ignored, as DOS ignores it.
            if (ended) {
                return ok;
            }
        }
    }
}

}  // namespace

console_take take_console(HANDLE in) {
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode) == 0) {
        return console_take::not_a_console;
    }
    console_input = in;
    original_mode = mode;
    // Ctrl-C stays the system's (ENABLE_PROCESSED_INPUT), so that it ends
    // the program through the handler; the console neither edits nor
    // echoes the line itself.
    const DWORD editing_mode =
        (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
    (void)SetConsoleCtrlHandler(on_console_event, TRUE);
    InterlockedExchange(&editing, 1);
    if (SetConsoleMode(in, editing_mode) == 0) {
        InterlockedExchange(&editing, 0);
        (void)SetConsoleCtrlHandler(on_console_event, FALSE);
        return console_take::unavailable;
    }
    // Wine's console on a terminal takes that terminal out of its line
    // mode only once the console's input is looked at; a look takes no key
    // away, and done here it is done before the prompt shows.
    INPUT_RECORD first;
    DWORD seen = 0;
    (void)PeekConsoleInputW(in, &first, 1, &seen);
    return console_take::taken;
}

void give_back_console() {
    if (InterlockedExchange(&editing, 0) != 0) {
        (void)SetConsoleMode(console_input, original_mode);
        (void)SetConsoleCtrlHandler(on_console_event, FALSE);
    }
}

bool read_console_line(std::uint8_t* text, std::uint8_t max_kept, std::uint8_t& count,
                       DWORD& error) {
    input_code_page = GetConsoleCP();
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD output_mode = 0;
    console_output = GetConsoleMode(out, &output_mode) != 0 ? out : nullptr;
    find_letters(input_code_page);
    // UTF-8 as the code page gives the editor's own UTF-8 keys.
    const bool utf8 = input_code_page == CP_UTF8;
    const character_width width = console_output != nullptr ? console_cells_utf8 : one_column_utf8;
    line_editor editor(text, max_kept, utf8 ? width : nullptr, utf8 ? nullptr : is_code_page_letter);
    const bool echoed = edit_line(editor, error);
    give_back_console();
    count = editor.count();
    return echoed;
}

std::uint8_t one_column_utf8(const std::uint8_t*, std::uint8_t) { return 1; }

std::uint8_t console_cells_utf8(const std::uint8_t*, std::uint8_t size) { return size == 4 ? 2 : 1; }

bool open_console_echo(UINT& code_page) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode) == 0) {
        return false;
    }
    console_output = out;
    output_code_page = GetConsoleOutputCP();
    find_letters(output_code_page);
    code_page = output_code_page;
    return true;
}

bool echo_on_console(const char* bytes, std::size_t size, DWORD& error) {
    return write_all(console_output, output_code_page, bytes, static_cast<DWORD>(size), error);
}
