/* SPDX-License-Identifier: MIT */
/* closed_pipe_probe.exe PROGRAM: runs PROGRAM with its standard output the
 * writing end of an anonymous Windows pipe whose reading end is closed, so
 * that its first write fails as Windows fails it: ERROR_NO_DATA, "the pipe
 * is being closed". PROGRAM's standard input and standard error are this
 * probe's. The probe writes PROGRAM's status as "[N]" to its own standard
 * output; its own failure is a status of 2 and up. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE reader, writer;
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    DWORD status = 0, n = 0, written = 0;
    char said[16];
    if (argc != 2) {
        return 2;
    }
    if (!CreatePipe(&reader, &writer, &inherited, 0)) {
        return 3;
    }
    CloseHandle(reader);
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writer;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (!CreateProcessA(argv[1], NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        return 4;
    }
    CloseHandle(writer);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    n = (DWORD)snprintf(said, sizeof said, "[%lu]", status);
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), said, n, &written, NULL);
    return 0;
}
