// SPDX-License-Identifier: MIT
// The DOS line editor on a Windows console: the console's input mode set
// for the read only, the keys read as console input events and fed to the
// shared line editor, its echo written at once, and a console control
// handler that gives the mode back on Ctrl-C.
//
// Key events rather than ReadConsole's characters: ReadConsole gives no
// character for the arrow keys, and the Left arrow is one of the editor's.

#include "platform/windows/console_line.hpp"

#include "platform/line_editor.hpp"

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

// The console shows the bytes of its code page one column each.
std::uint8_t one_column(const std::uint8_t*, std::uint8_t) { return 1; }

// How long the editor waits for the rest of a key's bytes; a console
// delivers a key's character at once, so only a lone ESC ever waits.
constexpr DWORD pending_wait_ms = 50;

// The sequence a terminal sends for the Left arrow, for the editor.
constexpr std::uint8_t left_arrow[] = {27, '[', 'D'};

bool echo(const key_answer& answer, DWORD& error) {
    return write_all(answer.echo, answer.echo_size, error);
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

// Reads key events until the line ends. False, with error set, when the
// echo cannot be written.
bool edit_line(line_editor& editor, DWORD& error) {
    bool ok = true;
    for (;;) {
        if (editor.waiting() &&
            WaitForSingleObject(console_input, pending_wait_ms) == WAIT_TIMEOUT) {
            if (!echo(editor.no_more_bytes(), error)) {
                return false;
            }
            continue;
        }
        INPUT_RECORD record{};
        DWORD n = 0;
        if (ReadConsoleInputA(console_input, &record, 1, &n) == 0 || n == 0) {
            return echo(editor.end_of_input(), error);
        }
        if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == 0) {
            continue;  // key releases, the mouse, focus, a resized window
        }
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const auto character = static_cast<std::uint8_t>(key.uChar.AsciiChar);
        for (WORD repeat = 0; repeat < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++repeat) {
            bool ended = false;
            if (key.wVirtualKeyCode == VK_LEFT) {
                ended = feed(editor, left_arrow, sizeof left_arrow, ok, error);
            } else if (character != 0) {
                ended = feed(editor, &character, 1, ok, error);
            } else if (key.wVirtualKeyCode == VK_ESCAPE) {
                // Some consoles give the Escape key no character.
                const std::uint8_t escape = 27;
                ended = feed(editor, &escape, 1, ok, error);
            }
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
    INPUT_RECORD first{};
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
    line_editor editor(text, max_kept, one_column);
    const bool echoed = edit_line(editor, error);
    give_back_console();
    count = editor.count();
    return echoed;
}
