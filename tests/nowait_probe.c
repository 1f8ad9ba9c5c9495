/* SPDX-License-Identifier: MIT */
/* nowait_probe.exe PROGRAM: runs PROGRAM with its standard input a pipe in
 * PIPE_NOWAIT mode, where a read with nothing there fails at once
 * (ERROR_NO_DATA) instead of waiting, and its standard output a pipe that
 * this probe copies to its own. What this probe's standard input holds is
 * written to PROGRAM's only once the prompt is out, and a moment after, so
 * that PROGRAM has looked for input and found none. The status is
 * PROGRAM's; 2 and up is the probe's own failure. */
#include <windows.h>

static char input[4096];

static int contains_prompt(const char *seen, DWORD size) {
    static const char mark[] = "(gg/mm/aaaa): ";
    const DWORD length = sizeof mark - 1;
    DWORD i, j;
    for (i = 0; i + length <= size; ++i) {
        for (j = 0; j < length && seen[i + j] == mark[j]; ++j) {
        }
        if (j == length) {
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv) {
    static char seen[8192];
    DWORD seen_size = 0, input_size = 0, n = 0, status = 0, mode = PIPE_NOWAIT;
    HANDLE in_read, in_write, out_read, out_write;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    int written = 0;
    if (argc != 2) {
        return 2;
    }
    while (input_size < sizeof input &&
           ReadFile(GetStdHandle(STD_INPUT_HANDLE), input + input_size,
                    sizeof input - input_size, &n, NULL) && n > 0) {
        input_size += n;
    }
    if (!CreatePipe(&in_read, &in_write, &inherited, 0) ||
        !CreatePipe(&out_read, &out_write, &inherited, 0)) {
        return 3;
    }
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    if (!SetNamedPipeHandleState(in_read, &mode, NULL, NULL)) {
        return 4;
    }
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (!CreateProcessA(argv[1], NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        return 5;
    }
    CloseHandle(in_read);
    CloseHandle(out_write);
    for (;;) {
        char chunk[512];
        DWORD w = 0;
        if (!ReadFile(out_read, chunk, sizeof chunk, &n, NULL) || n == 0) {
            break;
        }
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), chunk, n, &w, NULL);
        if (!written) {
            if (seen_size + n > sizeof seen) {
                return 6;
            }
            CopyMemory(seen + seen_size, chunk, n);
            seen_size += n;
            if (contains_prompt(seen, seen_size)) {
                Sleep(200);
                WriteFile(in_write, input, input_size, &w, NULL);
                CloseHandle(in_write);
                written = 1;
            }
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}
