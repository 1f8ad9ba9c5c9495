/* SPDX-License-Identifier: MIT */
/* closed_pipe_probe.exe MODE PROGRAM: runs PROGRAM with its standard
 * output the writing end of a Windows pipe whose reader has gone, or is
 * going, away, so that its first write fails as Windows fails it. MODE is
 *   anonymous     an anonymous pipe whose reading end is closed: the write
 *                 fails with ERROR_NO_DATA, "the pipe is being closed";
 *   disconnected  a named pipe whose server has disconnected it: the write
 *                 fails with ERROR_PIPE_NOT_CONNECTED.
 * PROGRAM's standard input and standard error are this probe's. The probe
 * writes PROGRAM's status as "[N]" to its own standard output; its own
 * failure is a status of 2 and up. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char **argv) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE reader = INVALID_HANDLE_VALUE, writer = INVALID_HANDLE_VALUE;
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    DWORD status = 0, n = 0, written = 0;
    char said[16];
    if (argc != 3) {
        return 2;
    }
    if (strcmp(argv[1], "anonymous") == 0) {
        if (!CreatePipe(&reader, &writer, &inherited, 0)) {
            return 3;
        }
        CloseHandle(reader);
    } else if (strcmp(argv[1], "disconnected") == 0) {
        char name[64];
        /* One name per probe, so that probes run at once do not meet. */
        snprintf(name, sizeof name, "\\\\.\\pipe\\compleanno-closed-%lu", GetCurrentProcessId());
        reader = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                  4096, 0, NULL);
        if (reader == INVALID_HANDLE_VALUE) {
            return 3;
        }
        writer = CreateFileA(name, GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, NULL);
        if (writer == INVALID_HANDLE_VALUE) {
            return 4;
        }
        DisconnectNamedPipe(reader);
    } else {
        return 2;
    }
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writer;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (!CreateProcessA(argv[2], NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        return 5;
    }
    CloseHandle(writer);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    n = (DWORD)snprintf(said, sizeof said, "[%lu]", status);
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), said, n, &written, NULL);
    return 0;
}
