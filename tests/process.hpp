// SPDX-License-Identifier: MIT
// Runs a program as a child process with given standard input, and gives
// back what it wrote and how it ended. For the tests of the real binary.
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

struct process_result {
    std::string out;
    std::string err;
    int exit_code = -1;    // when it exited
    int signal = 0;        // when a signal ended it
    bool timed_out = false; // still running after timeout_seconds, and killed
};

struct process_options {
    std::string input;              // written to its standard input, then closed
    bool close_stdin = false;       // start it with descriptor 0 closed
    std::string stdout_path;        // when set, standard output goes to this file
    std::vector<std::string> env;   // NAME=VALUE added to the environment
    bool close_stdout_early = false; // the reader of standard output closes it unread
    bool sigpipe_ignored = false;   // start it with SIGPIPE ignored, not at its default
    int timeout_seconds = 0;        // when above 0, kill it if it runs longer (a hang)
    // More input, written once its standard output holds later_after (at
    // once when that is empty) and later_delay_ms have passed after that;
    // its standard input stays open until then.
    std::string later_input;
    std::string later_after;
    int later_delay_ms = 0;
    // Instead of after later_delay_ms: once the program sits waiting in
    // poll, as /proc shows it, so that the later input is sure to come
    // while it waits (after later_delay_ms where /proc does not show it).
    bool later_when_waiting = false;
    // Its standard input's writer stays open until its outputs have ended,
    // so that only the bytes written can wake a wait, not the writer's end.
    bool stdin_left_open = false;
    bool stdin_nonblocking = false; // its standard input's file description is O_NONBLOCK
    bool stdin_socket = false;      // the input comes through a socket, not a pipe
    // The socket's type: SOCK_STREAM, or SOCK_SEQPACKET or SOCK_DGRAM, where
    // input and later_input are one message each.
    int stdin_socket_type = SOCK_STREAM;
    int stdin_fd = -1;              // when set, this descriptor is its standard input instead
    // Its standard output a non-blocking pipe that is full when it starts
    // and is read only stdout_full_ms later; the filling is not in out.
    bool stdout_full = false;
    int stdout_full_ms = 0;
};

process_result run_process(const std::vector<std::string>& argv, const process_options& options);

// libfaketime keeps a shared-memory segment and a semaphore named after
// the process it runs in, and removes them only when the process returns
// from main or calls exit: the program ends with _exit, like DOS ends a
// program, so the two would pile up in /dev/shm, one pair a run. Called
// with the pid of a finished run under faked_clock_command, which execs
// down to the program and so keeps its pid, this removes them.
void forget_faked_clock(int pid);

// The C library's text for error in the locale that this process's
// environment names (LC_ALL, LC_MESSAGES, LANG, LOCPATH), which is what a
// program started with the same environment prints after
// setlocale(LC_ALL, ""). Asked of a child process: the C library keeps
// what it loads for a locale, which the sanitizer build's leak check
// would count against the test.
std::string c_library_cause(int error);

// Sets LD_PRELOAD to preload library, in a child about to exec: the
// dynamic loader splits LD_PRELOAD at spaces and colons, so the library
// goes in by its name and its directory in LD_LIBRARY_PATH, which it
// splits at colons alone.
void preload_library(const std::string& library);

// True when faked_clock_command can fake the clock here (libfaketime is
// installed); a test that needs it says "libfaketime not found" and skips.
bool faked_clock_works();

// argv for the real binary under a faked clock at noon on date (YYYY-MM-DD),
// with TZ fixed, so that the local date is that date. With
// COMPLEANNO_CROSS_BUILD naming a cross build's tree (tests/cross_build.sh),
// the binary is that build's, started by the emulator it names.
std::vector<std::string> faked_clock_command(const std::string& date);

// The architecture of the binary that faked_clock_command runs, for a
// failure's message (COMPLEANNO_CROSS_ARCH, or "this machine"), and
// whether it is there.
std::string program_architecture();
bool program_built();

// A key as a terminal sends it: its bytes in one write, and whether it
// shows anything (an echo, a bell, the end of the line), which the next key
// then waits for.
struct terminal_key {
    std::string bytes;
    bool shows = true;
};

// Runs argv on a pseudo-terminal of 80 columns that it leads, in a UTF-8
// locale, and types keys once the program has taken the terminal out of its
// line mode, each after what the one before showed. out is every byte the
// program wrote, as it wrote them: the terminal's output processing (CR
// before LF) is off. exit_code or signal say how it ended; a run longer
// than timeout_seconds is killed.
process_result run_on_terminal(const std::vector<std::string>& argv,
                               const std::vector<terminal_key>& keys, int timeout_seconds);
