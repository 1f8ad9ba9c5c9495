/* SPDX-License-Identifier: MIT */
/* console_probe.exe PROGRAM: runs PROGRAM on this console and reports how
 * it left the console: "probe:before:mode=M" before it starts, and
 * "probe:after:status=S,mode=M" once it has ended, in hexadecimal. Ctrl-C
 * reaches every process on the console; this one takes it as handled, so
 * it stays to report. */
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

int main(int argc, char **argv) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    DWORD status = 0;
    if (argc != 2) {
        return 2;
    }
    SetConsoleCtrlHandler(keep_running, TRUE);
    GetConsoleMode(in, &mode);
    say("probe:before:", "mode=", mode, "\r\n");
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(argv[1], NULL, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        return 3;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    GetConsoleMode(in, &mode);
    say("\r\nprobe:after:", "status=", status, "");
    say(",", "mode=", mode, "\r\n");
    return 0;
}
