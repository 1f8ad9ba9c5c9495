/* SPDX-License-Identifier: MIT */
/* console_probe.exe [--code-page N] [--keys KEYS] PROGRAM: runs PROGRAM on
 * this console and reports how it left the console: "probe:before:mode=M"
 * before it starts, and "probe:after:status=S,mode=M" once it has ended, in
 * hexadecimal. Ctrl-C reaches every process on the console; this one takes
 * it as handled, so it stays to report.
 *
 * --code-page N sets the console's input and output code pages first.
 * --keys puts key events into the console's input before PROGRAM starts,
 * as a keyboard gives them and a terminal cannot: KEYS is a comma-separated
 * list of "u+XXXX" (a key whose character is U+XXXX; "u+XXXX*N", the key
 * held down, one event with a repeat count of N), "esc" (the Escape
 * key, which brings no character) and "alt+DIGITS=XXXX" (Alt held while
 * DIGITS are typed on the numeric keypad: the character U+XXXX comes with
 * Alt's release).
 * --hold-output 1 gives PROGRAM a standard output that this probe reads
 * only once the console has left its line input, or after 20 seconds, and
 * reports "probe:held:mode=M" then: PROGRAM's first write waits for that,
 * so M is the console's mode as PROGRAM set it before it wrote anything. */
#include <windows.h>

static BOOL WINAPI keep_running(DWORD event) {
    (void)event;
    return TRUE;
}

static void say(const char *head, const char *label, DWORD value, const char *tail) {
    char line[64];
    int n = wsprintfA(line, "%s%s%lx%s", head, label, value, tail);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, (DWORD)n, &written, NULL);
}

static DWORD number(const char **text, int base) {
    DWORD value = 0;
    for (;; ++*text) {
        char c = **text;
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        if (digit >= base) {
            return value;
        }
        value = value * (DWORD)base + (DWORD)digit;
    }
}

static void key_repeated(HANDLE in, BOOL down, WORD virtual_key, WCHAR character, DWORD state,
                         WORD repeats) {
    INPUT_RECORD record;
    DWORD written = 0;
    ZeroMemory(&record, sizeof record);
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = repeats;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    WriteConsoleInputW(in, &record, 1, &written);
}

static void key(HANDLE in, BOOL down, WORD virtual_key, WCHAR character, DWORD state) {
    key_repeated(in, down, virtual_key, character, state, 1);
}

static void press(HANDLE in, WORD virtual_key, WCHAR character, DWORD state) {
    key(in, TRUE, virtual_key, character, state);
    key(in, FALSE, virtual_key, character, state);
}

/* 0 when KEYS is well formed. */
static int put_keys(HANDLE in, const char *keys) {
    while (*keys != '\0') {
        if (keys[0] == 'u' && keys[1] == '+') {
            WCHAR character;
            keys += 2;
            character = (WCHAR)number(&keys, 16);
            if (*keys == '*') {
                ++keys;
                key_repeated(in, TRUE, 0, character, 0, (WORD)number(&keys, 10));
                key(in, FALSE, 0, character, 0);
            } else {
                press(in, 0, character, 0);
            }
        } else if (lstrcmpA(keys, "esc") == 0 || (keys[0] == 'e' && keys[1] == 's' &&
                                                  keys[2] == 'c' && keys[3] == ',')) {
            keys += 3;
            press(in, VK_ESCAPE, 0, 0);
        } else if (keys[0] == 'a' && keys[1] == 'l' && keys[2] == 't' && keys[3] == '+') {
            keys += 4;
            key(in, TRUE, VK_MENU, 0, LEFT_ALT_PRESSED);
            while (*keys >= '0' && *keys <= '9') {
                press(in, (WORD)(VK_NUMPAD0 + (*keys - '0')), 0, LEFT_ALT_PRESSED);
                ++keys;
            }
            if (*keys++ != '=') {
                return 1;
            }
            key(in, FALSE, VK_MENU, (WCHAR)number(&keys, 16), 0);
        } else {
            return 1;
        }
        if (*keys == ',') {
            ++keys;
        } else if (*keys != '\0') {
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    DWORD status = 0;
    int i = 1;
    const char *keys = NULL;
    int hold = 0;
    HANDLE out_read = NULL, out_write = NULL;
    for (; i + 2 < argc; i += 2) {
        if (lstrcmpA(argv[i], "--code-page") == 0) {
            const char *text = argv[i + 1];
            UINT code_page = (UINT)number(&text, 10);
            if (!SetConsoleCP(code_page) || !SetConsoleOutputCP(code_page)) {
                return 4;
            }
        } else if (lstrcmpA(argv[i], "--keys") == 0) {
            keys = argv[i + 1];
        } else if (lstrcmpA(argv[i], "--hold-output") == 0) {
            hold = lstrcmpA(argv[i + 1], "1") == 0;
        } else {
            return 2;
        }
    }
    if (i + 1 != argc) {
        return 2;
    }
    SetConsoleCtrlHandler(keep_running, TRUE);
    if (keys != NULL && put_keys(in, keys) != 0) {
        return 2;
    }
    GetConsoleMode(in, &mode);
    say("probe:before:", "mode=", mode, "\r\n");
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (hold) {
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
        if (!CreatePipe(&out_read, &out_write, &inherited, 1)) {
            return 5;
        }
        SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out_write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    if (!CreateProcessA(argv[i], NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        return 3;
    }
    if (hold) {
        DWORD waited = 0, n = 0, written = 0;
        char chunk[512];
        CloseHandle(out_write);
        for (; GetConsoleMode(in, &mode) && (mode & ENABLE_LINE_INPUT) != 0 && waited < 20000;
             waited += 10) {
            Sleep(10);
        }
        say("probe:held:", "mode=", mode, "\r\n");
        while (ReadFile(out_read, chunk, sizeof chunk, &n, NULL) && n > 0) {
            WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), chunk, n, &written, NULL);
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    GetConsoleMode(in, &mode);
    say("\r\nprobe:after:", "status=", status, "");
    say(",", "mode=", mode, "\r\n");
    return 0;
}
