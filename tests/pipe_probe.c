/* SPDX-License-Identifier: MIT */
/* pipe_probe.exe MODE PROGRAM: runs PROGRAM twice, one run after the other,
 * both with their standard input the read end of one Windows named pipe,
 * which, unlike a Unix pipe under Wine, can be looked at (PeekNamedPipe).
 * What this probe's standard input holds is written into the pipe, as one
 * write, before the first run. MODE is
 *   byte     a byte-mode pipe, its writer closed once the input is in;
 *   message  a message-mode pipe read in message mode, the input one
 *            message, its writer closed once the input is in;
 *   open     a byte-mode pipe whose writer stays open until both runs have
 *            ended, so that only what the pipe holds can end a read.
 * Both runs write straight to this probe's standard output, and after each
 * the probe writes its status as "[N]". The status is 0, and 2 and up is
 * the probe's own failure. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static char input[65536];

int main(int argc, char **argv) {
    static const char name[] = "\\\\.\\pipe\\compleanno-pipe-probe";
    char unique[sizeof name + 32];
    DWORD input_size = 0, n = 0, written = 0, type = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE;
    HANDLE reader, writer;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    int keep_open = 0, run;
    if (argc != 3) {
        return 2;
    }
    if (strcmp(argv[1], "message") == 0) {
        type = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE;
    } else if (strcmp(argv[1], "open") == 0) {
        keep_open = 1;
    } else if (strcmp(argv[1], "byte") != 0) {
        return 2;
    }
    while (input_size < sizeof input &&
           ReadFile(GetStdHandle(STD_INPUT_HANDLE), input + input_size,
                    sizeof input - input_size, &n, NULL) && n > 0) {
        input_size += n;
    }
    /* One name per probe, so that probes run at once do not meet. */
    snprintf(unique, sizeof unique, "%s-%lu", name, GetCurrentProcessId());
    reader = CreateNamedPipeA(unique, PIPE_ACCESS_INBOUND, type | PIPE_WAIT, 1, sizeof input,
                              sizeof input, 0, &inherited);
    if (reader == INVALID_HANDLE_VALUE) {
        return 3;
    }
    writer = CreateFileA(unique, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (writer == INVALID_HANDLE_VALUE) {
        return 4;
    }
    if (input_size > 0 && (!WriteFile(writer, input, input_size, &written, NULL) ||
                           written != input_size)) {
        return 5;
    }
    if (!keep_open) {
        CloseHandle(writer);
    }
    for (run = 0; run < 2; ++run) {
        STARTUPINFOA startup;
        PROCESS_INFORMATION process;
        DWORD status = 0;
        char said[16];
        ZeroMemory(&startup, sizeof startup);
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = reader;
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        if (!CreateProcessA(argv[2], NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
            return 6;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        n = (DWORD)snprintf(said, sizeof said, "[%lu]", status);
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), said, n, &written, NULL);
    }
    if (keep_open) {
        CloseHandle(writer);
    }
    return 0;
}
