/* SPDX-License-Identifier: MIT */
/* command_line_probe.exe PROGRAM UNIT...: runs PROGRAM with the command
 * line "compleanno.exe ARGUMENT", where ARGUMENT is made of the UTF-16
 * units given, each in hexadecimal: so the argument can hold what no Unix
 * command line carries, a surrogate without its other half. PROGRAM's
 * standard streams are this probe's, and the status is PROGRAM's; 250 and
 * up is the probe's own failure. PROGRAM is read from the command line as
 * Windows holds it, in UTF-16: the ANSI one has it in the code page of the
 * locale, in which a non-ASCII letter of its path may not be UTF-8, nor
 * even there at all. */
#include <windows.h>
#include <shellapi.h>

static WCHAR line[4096];

static int hexadecimal(const char *text, WCHAR *unit) {
    DWORD value = 0;
    if (*text == '\0') {
        return 0;
    }
    for (; *text != '\0'; ++text) {
        const char c = *text;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0 || value > 0xFFF) {
            return 0;
        }
        value = value * 16 + (DWORD)digit;
    }
    *unit = (WCHAR)value;
    return 1;
}

int main(int argc, char **argv) {
    static const char name[] = "compleanno.exe ";
    WCHAR **wide;
    const WCHAR *program;
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    DWORD status = 0, size = 0;
    int i, wide_count = 0;
    wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
    if (argc < 3 || wide == NULL || wide_count != argc) {
        return 250;
    }
    program = wide[1];
    for (; name[size] != '\0'; ++size) {
        line[size] = (WCHAR)name[size];
    }
    for (i = 2; i < argc; ++i) {
        if (size + 1 >= sizeof line / sizeof line[0] || !hexadecimal(argv[i], &line[size++])) {
            return 251;
        }
    }
    line[size] = 0;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (!CreateProcessW(program, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        return 252;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}
