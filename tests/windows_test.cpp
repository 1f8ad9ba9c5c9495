// SPDX-License-Identifier: MIT
// compleanno.exe under Wine: the cases of the table of whole runs
// (tests/run_cases.txt) for it, piped and typed on Wine's console. Against
// the native program, for inputs that only redirected input gives (line
// ends, backspaces, long lines, NUL, bytes above 127, no input at all), the
// same bytes on standard output and standard error and the same exit
// status; so too for two runs sharing one input, when standard output
// cannot be written, for the options, and for what the console alone has
// (its modes, its code pages, keys put straight into it). Without Wine:
// the .exe is a console program for x86-64 that imports KERNEL32 alone,
// and the zip holds what a Windows user needs.
//
// One Wine prefix in the build tree and one wineserver for the whole run:
// a Wine start on a prefix of its own costs seconds, a run on a warm
// server a few hundredths of one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/files.hpp"
#include "tests/process.hpp"
#include "tests/run_cases.hpp"

namespace {

constexpr int skip_status = 77;  // what CTest is told is a skip
constexpr int patience_seconds = 60;

bool wine_wanted = false;

bool is_executable(const char* path) {
    return path[0] != '\0' && access(path, X_OK) == 0;
}

// Runs a command with all three standard streams on /dev/null: Wine's
// daemons, started by the first run on a prefix, keep the descriptors of
// that run open for as long as they live.
int run_detached(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" </dev/null >/dev/null 2>&1", "sh"};
    argv.insert(argv.end(), command.begin(), command.end());
    process_options options;
    options.timeout_seconds = 5 * patience_seconds;
    return run_process(argv, options).exit_code;
}

// The programs as the Wine tests start them: copies in a folder of the
// tests' own whose name holds a space and a non-ASCII letter, as a user's
// may, whatever the build tree's path; made by the session below.
struct wine_programs {
    std::string exe = COMPLEANNO_EXE;
    std::string console_probe = CONSOLE_PROBE;
    std::string nowait_probe = NOWAIT_PROBE;
    std::string pipe_probe = PIPE_PROBE;
    std::string command_line_probe = COMMAND_LINE_PROBE;
};
wine_programs wine_program;

// This program's own path, for the test that runs some of its tests again
// under other locales.
std::string self_path;

class wine_session : public testing::Environment {
public:
    void SetUp() override {
        const std::filesystem::path prefix = WINE_PREFIX;
        std::filesystem::create_directories(prefix);
        setenv("WINEPREFIX", WINE_PREFIX, 1);
        setenv("WINEDEBUG", "-all", 1);
        // Wine reads a file name in the locale's character set: in the C
        // locale (LANG unset) a path with a non-ASCII letter cannot be read
        // and Wine fails to open the program (c0000135). Debian's paths are
        // UTF-8, and so is the locale every Wine start is given here,
        // whatever the caller's.
        setenv("LC_ALL", "C.UTF-8", 1);
        const std::filesystem::path copies = prefix.parent_path() / "programmi a b città";
        std::filesystem::create_directories(copies);
        for (std::string* program : {&wine_program.exe, &wine_program.console_probe,
                                     &wine_program.nowait_probe, &wine_program.pipe_probe,
                                     &wine_program.command_line_probe}) {
            const std::filesystem::path copy = copies / std::filesystem::path(*program).filename();
            std::filesystem::copy_file(*program, copy, std::filesystem::copy_options::overwrite_existing);
            *program = copy.string();
        }
        // Neither Mono nor Gecko: a console program needs them not, and
        // their installers would ask on a first run.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        // A server left behind by a run that was killed would refuse a
        // second one.
        run_detached({WINESERVER, "-k"});
        run_detached({WINESERVER, "-w"});
        // The prefix is made by wineboot alone, and waited for until every
        // process it started has ended with the server that served them:
        // made by the first run of the program instead, the making could
        // still be going on when the tests began. Then no start is to update it: Debian's wine64
        // alone has no 32-bit side, and an update that cannot be finished
        // would be tried again at every start.
        const std::filesystem::path system_dll = prefix / "drive_c/windows/system32/kernel32.dll";
        if (!std::filesystem::exists(prefix / ".update-timestamp")) {
            run_detached({WINE64, "wineboot", "--init"});
            run_detached({WINESERVER, "-w"});
            // Marked as made only when wineboot put the system's DLLs in
            // place: a prefix it left without them (as on a busy machine)
            // would be taken for made by every later run, each failing to
            // load kernel32.dll (c0000135); unmarked, the next run makes it.
            if (std::filesystem::exists(system_dll)) {
                write_file(prefix / ".update-timestamp", "disable\n");
            }
        }
        ASSERT_TRUE(std::filesystem::exists(system_dll)) << "no Wine prefix made: no " << system_dll;
        ASSERT_EQ(run_detached({WINESERVER, "-p"}), 0) << "wineserver -p";
        started_ = true;
        run_detached({WINE64, wine_program.exe});  // warm-up
    }

    void TearDown() override {
        if (started_) {
            // Every process of the prefix ends with its server: none is left
            // running once the tests have ended.
            run_detached({WINESERVER, "-k"});
            run_detached({WINESERVER, "-w"});
        }
    }

private:
    bool started_ = false;
};

std::vector<std::string> windows_command(const std::string& date) {
    return {"sh", FAKED_CLOCK, date, WINE64, wine_program.exe};
}

// A shell that runs the program more than once writes this before each
// run and the run's status in brackets after it, so that a run that wrote
// nothing and ended with 1 shows as wine_run_mark + "[1]".
const std::string wine_run_mark = "<run>";

// Wine now and then fails to start a process on a busy machine: status 1
// and not a byte on either stream, before the program has run (the
// program itself always writes something first); under such a shell, one
// run that shows so. Such a start is made again, twice at most, with the
// input as it was, and said on the test's output; any other outcome, and
// the third of those, is the run's.
bool is_failed_wine_start(const std::vector<std::string>& argv, const process_result& r) {
    if (std::find(argv.begin(), argv.end(), std::string(WINE64)) == argv.end() || r.timed_out ||
        r.signal != 0) {
        return false;
    }
    return (r.exit_code == 1 && r.out.empty() && r.err.empty()) ||
           r.out.find(wine_run_mark + "[1]") != std::string::npos;
}

process_result run_with_deadline(const std::vector<std::string>& argv, process_options options) {
    options.timeout_seconds = patience_seconds;
    // An input file is read from where it stood, at each start.
    const off_t input_at = options.stdin_fd >= 0 ? lseek(options.stdin_fd, 0, SEEK_CUR) : -1;
    process_result result = run_process(argv, options);
    for (int again = 0; again < 2 && is_failed_wine_start(argv, result); ++again) {
        std::fprintf(stderr, "Wine did not start the program (status 1, no output): started again\n");
        if (input_at >= 0) {
            lseek(options.stdin_fd, input_at, SEEK_SET);
        }
        result = run_process(argv, options);
    }
    return result;
}

void expect_same_run(const process_result& windows, const process_result& native) {
    ASSERT_FALSE(windows.timed_out) << "compleanno.exe did not end within " << patience_seconds
                                    << " s";
    EXPECT_EQ(windows.out, native.out);
    EXPECT_EQ(windows.err, native.err);
    EXPECT_EQ(windows.exit_code, native.exit_code);
    EXPECT_EQ(windows.signal, 0);
}

// run(k) for k from 0 to count - 1, four at a time: a run under Wine waits
// on Wine's server far more than it computes. SIGPIPE stays ignored
// meanwhile, so that no run, giving back the action it found, can let
// another's write to a closed pipe end the test. run keeps its results;
// they are compared afterwards, in order, so that each failure carries its
// case.
template <typename Run>
void four_at_a_time(std::size_t count, Run run) {
    std::signal(SIGPIPE, SIG_IGN);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> runners;
    runners.reserve(4);
    for (int n = 0; n < 4; ++n) {
        runners.emplace_back([&] {
            for (std::size_t k = next++; k < count; k = next++) run(k);
        });
    }
    for (std::thread& runner : runners) runner.join();
    std::signal(SIGPIPE, SIG_DFL);
}

// Every case of the table of whole runs for the program piped: its bytes
// in, the table's bytes and status out.
TEST(WindowsUnderWine, RunCasesFromAPipe) {
    ASSERT_EQ(run_cases_error(), "");
    const std::vector<const run_case*> cases = run_cases_for(service::wine_pipe);
    std::vector<process_result> results(cases.size());
    four_at_a_time(cases.size(), [&](std::size_t k) {
        process_options options;
        options.input = cases[k]->input;
        results[k] = run_with_deadline(windows_command(cases[k]->date), options);
    });
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const run_case* c = cases[k];
        const process_result& r = results[k];
        SCOPED_TRACE(c->where(service::wine_pipe));
        EXPECT_FALSE(r.timed_out) << "compleanno.exe did not end within " << patience_seconds << " s";
        EXPECT_EQ(testing::PrintToString(r.out), testing::PrintToString(c->output(service::wine_pipe)));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, c->status(service::wine_pipe));
    }
}

// Whole inputs, line ends included.
const std::string redirected_inputs[] = {
    // Line ends: CR, LF, CR LF as one, none; nothing at all.
    "15/06/1990\r\n",
    "15/06/1990\n",
    "15/06/1990",
    "15/06/1990\r\r\n",
    "15/06/1990\n\r",
    "\r\n",
    "\n",
    "",
    // Backspaces: in the middle, on an empty line, after the 15th character
    // kept, and more of them than characters.
    "12\b3/4/1990\r\n",
    "\b\b15/06/1990\r\n",
    "15/06/19900\b\r\n",
    "1/1/1990 xxxxxxxyz\b\b\b\b\b\b\b\r\n",
    "15\b\b\b\b/06/1990\r\n",
    "15/06/1990\b\b\b\b2000\r\n",
    // Longer than 15 characters: the rest of the line is dropped.
    "01/01/1990     x\r\n",
    "15/06/1990 15/06/1990 15/06/1990\r\n",
    "15/06/1990.....................................................\n",
    // NUL and bytes above 127 are characters like any other.
    std::string("15/06\0/1990\r\n", 13),
    std::string("\0", 1),
    "15/06/1990\xe9\r\n",
    "\xff\xfe\r\n",
    "\x80/1/1990\n",
    // Control characters: tab, escape, Ctrl-Z.
    "15/06/1990\x1b\r\n",
    "\x1a\r\n",
    // More than one line: only the first counts.
    "15/06/1990\r\n16/07/1991\r\n",
    "\r\n15/06/1990\r\n",
};

TEST(WindowsUnderWine, RedirectedInputFromAPipe) {
    for (const std::string& input : redirected_inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        process_options options;
        options.input = input;
        expect_same_run(run_with_deadline(windows_command("2024-03-01"), options),
                        run_with_deadline(faked_clock_command("2024-03-01"), options));
    }
}

// From a file, with cat after the program on the same open file: what cat
// prints shows where the program left off, one line in. The run is marked
// as the two-run shell marks its runs, so that a start Wine failed, which
// leaves the whole file to cat, is told and made again.
TEST(WindowsUnderWine, RedirectedInputFromAFileTakesOneLine) {
    const std::filesystem::path input_file =
        std::filesystem::path(WINE_PREFIX).parent_path() / "input.txt";
    const std::string then_cat =
        "exec <\"$1\"; shift; printf '%s' \"$0\"; sh \"$@\"; status=$?; printf '[%s]' $status; "
        "cat; exit $status";
    for (const std::string& input : redirected_inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        write_file(input_file, input);
        const std::vector<std::string> head = {"sh",         "-c",        then_cat,
                                               wine_run_mark, input_file.string(),
                                               FAKED_CLOCK,  "--forget",  "2024-03-01"};
        std::vector<std::string> windows = head;
        windows.insert(windows.end(), {WINE64, wine_program.exe});
        std::vector<std::string> native = head;
        native.emplace_back(COMPLEANNO_BINARY);
        expect_same_run(run_with_deadline(windows, {}), run_with_deadline(native, {}));
    }
}

// Standard output that cannot be written: one line on standard error and
// status 74, word for word as on Linux. The Linux program ends by SIGPIPE
// when a reader goes away with SIGPIPE at its default; Windows has no such
// signal, and the write fails as it does on Linux with SIGPIPE ignored.
struct write_fault {
    const char* name;
    const char* redirection;  // done by a shell before the program starts
    bool reader_gone;
};

const write_fault write_faults[] = {
    {"a full device", ">/dev/full", false},
    {"a closed standard output", ">&-", false},
    {"a standard output open for reading only", "1</dev/null", false},
    {"a reader gone away", "", true},
};

// The program with a redirection done right before it starts. No faked
// clock: the prompt, before any date is read, is what fails to be written,
// and libfaketime would take a closed descriptor 1 for its own files.
std::vector<std::string> redirected(const char* redirection, std::vector<std::string> program) {
    std::vector<std::string> command = {"sh", "-c",
                                        std::string("exec ") + redirection + "; exec \"$@\"",
                                        "sh"};
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

TEST(WindowsUnderWine, WriteFaultsAreReportedAsOnLinux) {
    for (const write_fault& fault : write_faults) {
        SCOPED_TRACE(fault.name);
        process_options options;
        options.input = "15/06/1990\r\n";
        options.close_stdout_early = fault.reader_gone;
        options.sigpipe_ignored = fault.reader_gone;
        // The Windows program names the cause as the C library does in
        // the C locale.
        process_options in_c = options;
        in_c.env = {"LC_ALL=C"};
        const process_result native =
            run_with_deadline(redirected(fault.redirection, {COMPLEANNO_BINARY}), in_c);
        ASSERT_EQ(native.exit_code, 74);
        expect_same_run(
            run_with_deadline(redirected(fault.redirection, {WINE64, wine_program.exe}), options),
            native);
    }
}

// No faked clock, which an empty line does not need: libfaketime would
// take the closed descriptor 0 for a file of its own now and then, and the
// program would read that file (zeros) as its line.
TEST(WindowsUnderWine, ClosedStandardInputIsAnEmptyLine) {
    process_options options;
    options.close_stdin = true;
    expect_same_run(run_with_deadline({WINE64, wine_program.exe}, options),
                    run_with_deadline({COMPLEANNO_BINARY}, options));
}

// A directory as standard input: the read fails, with the read error and
// 74, as on Linux; it is not the closed standard input that Wine shows as
// the current directory.
TEST(WindowsUnderWine, DirectoryAsStandardInputIsTheReadError) {
    std::string made = testing::TempDir() + "compleanno-directory-XXXXXX";
    char* name = made.data();
    ASSERT_NE(mkdtemp(name), nullptr);
    const int directory = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    process_options options;
    options.stdin_fd = directory;
    process_options in_c = options;
    in_c.env = {"LC_ALL=C"};
    const process_result native = run_with_deadline({COMPLEANNO_BINARY}, in_c);
    ASSERT_EQ(native.exit_code, 74);
    expect_same_run(run_with_deadline({WINE64, COMPLEANNO_EXE}, options), native);
    close(directory);
    rmdir(name);
}

// A pipe whose reader is going away (an anonymous pipe whose reading end
// is closed: "the pipe is being closed"): the write error is a broken pipe,
// as on Linux with SIGPIPE ignored.
TEST(WindowsUnderWine, PipeWithNoReaderIsABrokenPipe) {
    process_options options;
    options.input = "15/06/1990\r\n";
    const process_result windows =
        run_with_deadline({WINE64, CLOSED_PIPE_PROBE, COMPLEANNO_EXE}, options);
    ASSERT_FALSE(windows.timed_out);
    EXPECT_EQ(windows.out, "[74]");
    EXPECT_EQ(windows.err, "compleanno: impossibile scrivere sullo standard output: Broken pipe\n");
    EXPECT_EQ(windows.exit_code, 0);
}

// Standard input not open for reading: an empty line, as no standard
// input at all. (No read that fails otherwise is made here: Wine shows a
// closed standard input as a directory, and Windows cannot redirect one.)
TEST(WindowsUnderWine, StandardInputNotOpenForReadingIsAnEmptyLine) {
    const int write_only = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    process_options options;
    options.stdin_fd = write_only;
    const process_result native = run_with_deadline({COMPLEANNO_BINARY}, options);
    expect_same_run(run_with_deadline({WINE64, wine_program.exe}, options), native);
    close(write_only);
}

// Non-blocking standard input (a pipe, a socket) whose line comes only
// after the program has found nothing to read, and a full non-blocking
// standard output read only later: the program waits.
TEST(WindowsUnderWine, NonBlockingInputAndOutputAreWaitedFor) {
    const std::string head = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";
    for (const int variant : {0, 1, 2}) {
        SCOPED_TRACE(variant == 0 ? "pipe" : variant == 1 ? "socket" : "full output");
        process_options options;
        if (variant < 2) {
            options.stdin_nonblocking = true;
            options.stdin_socket = variant == 1;
            options.later_input = "15/06/1990\r\n";
            options.later_after = head;
            options.later_delay_ms = 200;
        } else {
            options.input = "15/06/1990\r\n";
            options.stdout_full = true;
            options.stdout_full_ms = 300;
        }
        expect_same_run(run_with_deadline(windows_command("2024-03-01"), options),
                        run_with_deadline(faked_clock_command("2024-03-01"), options));
    }
}

// Two runs one after the other on one standard input, each taking its own
// line: a CR LF is one line end, its LF taken by the first run however the
// input comes (a pipe, a socket, a file), and what follows left for the
// second. Under Wine a Unix pipe or socket cannot be looked at, which the
// program must make up for.
const std::string two_readers_inputs[] = {
    "15/06/1990\r\n16/07/1991\r\n",
    "\r\n16/07/1991\r\n",
    "15/06/1990\r\n\r\n",
    "15/06/1990\r\n",
    "15/06/1990\n16/07/1991\n",
    "01/01/1990     xyz\r\n16/07/1991\r\n",
    "12\b3/4/1990\r\n1/1/1990\r\n",
};

// The CR as the last byte of a full 4 KiB chunk of a file, or of a full
// look at a pipe or a socket.
const std::string chunk_end_input = std::string(4095, ' ') + "\r\n16/07/1991\r\n";

std::vector<std::string> two_runs(const std::vector<std::string>& program) {
    std::vector<std::string> command = {
        "sh", "-c", "for run in 1 2; do printf '%s' \"$0\"; sh \"$@\"; printf '[%s]' $?; done",
        wine_run_mark,
        FAKED_CLOCK, "--forget", "2024-03-01"};
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

TEST(WindowsUnderWine, TwoReadersOfOneInputEachTakeTheirLine) {
    const std::filesystem::path input_file =
        std::filesystem::path(WINE_PREFIX).parent_path() / "two_readers.txt";
    std::vector<std::string> inputs(std::begin(two_readers_inputs), std::end(two_readers_inputs));
    inputs.push_back(chunk_end_input);
    for (const char* source : {"pipe", "socket", "file"}) {
        const bool from_file = std::string(source) == "file";
        for (const std::string& input : inputs) {
            SCOPED_TRACE(std::string(source) + " " + testing::PrintToString(input));
            process_options options;
            int file = -1;
            if (from_file) {
                write_file(input_file, input);
                file = open(input_file.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(file, 0);
                options.stdin_fd = file;
            } else {
                options.input = input;
                options.stdin_socket = std::string(source) == "socket";
            }
            const process_result windows =
                run_with_deadline(two_runs({WINE64, wine_program.exe}), options);
            if (file >= 0) {
                ASSERT_EQ(lseek(file, 0, SEEK_SET), 0);
            }
            const process_result native = run_with_deadline(two_runs({COMPLEANNO_BINARY}), options);
            if (file >= 0) {
                close(file);
            }
            expect_same_run(windows, native);
        }
    }
}

// A file given back past 4 GiB: the line starts there, and what follows
// it is left for the next reader (cat) on the same open file.
TEST(WindowsUnderWine, FileGivenBackPast4GiB) {
    const std::filesystem::path input_file =
        std::filesystem::path(WINE_PREFIX).parent_path() / "past_4_gib.txt";
    const off_t start = off_t{1} << 32;
    write_file(input_file, "");
    std::filesystem::resize_file(input_file, static_cast<std::uintmax_t>(start));
    {
        std::ofstream append(input_file, std::ios::binary | std::ios::app);
        append << "15/06/1990\r\n16/07/1991\r\n";
    }
    // Marked as in RedirectedInputFromAFileTakesOneLine, for a failed start.
    const std::string then_cat =
        "printf '%s' \"$0\"; sh \"$@\"; status=$?; printf '[%s]' $status; cat; exit $status";
    const auto run_from_start = [&](std::vector<std::string> program) {
        const int file = open(input_file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(lseek(file, start, SEEK_SET), start);
        std::vector<std::string> command = {"sh",        "-c",       then_cat,    wine_run_mark,
                                            FAKED_CLOCK, "--forget", "2024-03-01"};
        command.insert(command.end(), program.begin(), program.end());
        process_options options;
        options.stdin_fd = file;
        process_result r = run_with_deadline(command, options);
        close(file);
        return r;
    };
    const process_result native = run_from_start({COMPLEANNO_BINARY});
    EXPECT_NE(native.out.find("16/07/1991\r\n"), std::string::npos) << native.out;
    expect_same_run(run_from_start({WINE64, wine_program.exe}), native);
    std::filesystem::remove(input_file);
}

// A pipe in PIPE_NOWAIT mode, made by the probe, whose line comes only
// once the program has found nothing to read: the program waits for it,
// as the Linux program waits on a non-blocking pipe, and does not take the
// empty pipe for a broken one. The lines need no date: the program the
// probe starts runs out of reach of the faked clock's clean-up.
TEST(WindowsUnderWine, NowaitPipeIsWaitedFor) {
    for (const char* line : {"15/14/1990\r\n", "1.\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(line));
        process_options options;
        options.input = line;
        expect_same_run(run_with_deadline({WINE64, wine_program.nowait_probe, wine_program.exe}, options),
                        run_with_deadline({COMPLEANNO_BINARY}, options));
    }
}

// Two runs on one Windows named pipe, made by the probe, which the program
// can look at (a Unix pipe under Wine cannot be): a CR LF is one line end,
// and the byte after a lone CR is only looked at, so it stays for the
// second run, as on Linux. The same in message mode, whose reads shorter
// than the message say ERROR_MORE_DATA with the bytes given; and with the
// writer left open, where a lone CR must end the line at once, not wait
// for a byte that will not come. The lines need no date (see above).
const std::string looked_at_pipe_inputs[] = {
    "1z\r2y\r",
    "1z\r\n2y\r\n",
    "1z\n2y\n",
    "1z\r\n\n",
    "1z\n\n",
    "\r2y\r",
    "\r\n\r\n",
    "12\b\bz\r\n3/13/1990\r\n",
    "1/1/1990 abcdefgh\r2y\r",
};

TEST(WindowsUnderWine, LookedAtPipeLeavesTheByteAfterALoneCr) {
    for (const char* mode : {"byte", "message", "open"}) {
        for (const std::string& input : looked_at_pipe_inputs) {
            SCOPED_TRACE(std::string(mode) + " " + testing::PrintToString(input));
            process_options options;
            options.input = input;
            const process_result windows =
                run_with_deadline({WINE64, wine_program.pipe_probe, mode, wine_program.exe}, options);
            options.stdin_left_open = std::string(mode) == "open";
            const process_result native = run_with_deadline(
                {"sh", "-c", "for run in 1 2; do \"$0\"; printf '[%s]' $?; done", COMPLEANNO_BINARY},
                options);
            expect_same_run(windows, native);
        }
    }
}

// The command line: what the Linux program answers, with lines ending in
// CR LF; "/?" is the help too, whose usage line names it and which points
// to README.txt instead of the manual. Wine writes the command line from
// the arguments, quoting them as Windows expects, and the program splits
// it back: blanks, quotes and backslashes come through as given.
std::string with_crlf(const std::string& text) {
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(WindowsUnderWine, OptionsAsOnLinux) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"-h"}, {"/?"}, {"--version"}, {"-V"},
        {"--help", "--bogus"}, {"-V", "x"}, {"/?", "-V"}, {"--bogus", "--help"},
        {"-hV"}, {"/h"}, {"-?"}, {""}, {"15/06/1990"},
        {"a b"}, {"a\"b"}, {"a\\\"b\\"}, {"\\\\x\\"}, {"\"\""}, {"\t x"},
        {"\x1b]2;x\a"}, {"\x1b[6n"}, {"\xc2\x9b" "2J"}, {"it's \xc3\xa9 \xe2\x82\xac"},
    };
    process_options options;
    options.input = "15/06/1990\r\n";  // there to be left unread
    options.env = {"LC_ALL=C.UTF-8"};
    const process_result native_help = run_with_deadline({COMPLEANNO_BINARY, "--help"}, options);
    const std::string windows_help = with_crlf(replaced(
        replaced(native_help.out, "Uso: compleanno [-h", "Uso: compleanno [/? | -h"),
        "man compleanno", "README.txt"));
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        std::vector<std::string> windows_argv = {WINE64, wine_program.exe};
        windows_argv.insert(windows_argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> native_argv = {COMPLEANNO_BINARY};
        native_argv.insert(native_argv.end(), arguments.begin(), arguments.end());
        const process_result windows = run_with_deadline(windows_argv, options);
        ASSERT_FALSE(windows.timed_out);
        if (arguments[0] == "/?") {
            EXPECT_EQ(windows.out, windows_help);
            EXPECT_EQ(windows.err, "");
            EXPECT_EQ(windows.exit_code, 0);
            continue;
        }
        const process_result native = run_with_deadline(native_argv, options);
        const bool help = native.out == native_help.out;
        EXPECT_EQ(windows.out, help ? windows_help : with_crlf(native.out));
        EXPECT_EQ(windows.err, with_crlf(native.err));
        EXPECT_EQ(windows.exit_code, native.exit_code);
        EXPECT_EQ(native.exit_code == 64, !native.err.empty());
    }
}

// The help and the version on a standard output that cannot be written:
// status 74 and the line that says why, word for word as on Linux.
TEST(WindowsUnderWine, OptionsOnAFullDevice) {
    for (const char* option : {"/?", "--help", "-V"}) {
        SCOPED_TRACE(option);
        process_options options;
        options.stdout_path = "/dev/full";
        const process_result windows = run_with_deadline({WINE64, wine_program.exe, option}, options);
        EXPECT_EQ(windows.err,
                  "compleanno: impossibile scrivere sullo standard output: No space left on device\n");
        EXPECT_EQ(windows.exit_code, 74);
    }
}

// A refused argument of UTF-16 units that no Unix command line carries,
// given by the probe: a lone surrogate is quoted from the three bytes it
// would have in UTF-8 (which no well-formed UTF-8 holds), a pair as the
// character it makes; each as the Linux program quotes those bytes.
TEST(WindowsUnderWine, SurrogatesOnTheCommandLine) {
    const struct {
        std::vector<std::string> units;
        std::string bytes;
    } cases[] = {
        {{"d800"}, "\xed\xa0\x80"},
        {{"dfff"}, "\xed\xbf\xbf"},
        {{"d83c", "df82"}, "\xf0\x9f\x8e\x82"},
        {{"d800", "dc00"}, "\xf0\x90\x80\x80"},
        {{"dbff", "dfff"}, "\xf4\x8f\xbf\xbf"},
        {{"df82", "d83c"}, "\xed\xbe\x82\xed\xa0\xbc"},
        {{"0061", "d83c"}, "a\xed\xa0\xbc"},
        {{"d83c", "0061"}, "\xed\xa0\xbc" "a"},
        {{"d83c", "d83c", "df82", "dc00"}, "\xed\xa0\xbc\xf0\x9f\x8e\x82\xed\xb0\x80"},
        {{"0080", "009f", "00a0"}, "\xc2\x80\xc2\x9f\xc2\xa0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.units));
        std::vector<std::string> windows_argv = {WINE64, wine_program.command_line_probe, wine_program.exe};
        windows_argv.insert(windows_argv.end(), c.units.begin(), c.units.end());
        const process_result windows = run_with_deadline(windows_argv, {});
        const process_result native = run_with_deadline({COMPLEANNO_BINARY, c.bytes}, {});
        ASSERT_EQ(native.exit_code, 64);
        EXPECT_EQ(windows.err, with_crlf(native.err));
        EXPECT_EQ(windows.out, "");
        EXPECT_EQ(windows.exit_code, 64);
    }
}

// Refused arguments longer than the refusal's buffer, whose pieces (a
// byte, an escape, a character of three or four bytes) fall across its end
// at every offset, and every C1 control: the line as on Linux, the whole
// argument quoted once.
TEST(WindowsUnderWine, LongRefusalsAsOnLinux) {
    std::vector<std::string> arguments;
    for (const std::size_t length : {500, 1000, 20000}) {
        for (const std::string piece : {"a", "\x1b", "\xe2\x82\xac", "\xf0\x9f\x8e\x82"}) {
            for (std::size_t pad = 0; pad < (length > 1000 ? 1 : 4); ++pad) {
                std::string argument(pad, 'x');
                while (argument.size() < length) argument += piece;
                arguments.push_back(argument);
            }
        }
    }
    std::string c1;
    for (int low = 0x80; low <= 0x9F; ++low) c1 += {'\xc2', static_cast<char>(low)};
    arguments.push_back(c1);
    // Wine reads the argument's bytes in the locale's character set: UTF-8
    // here, whatever the caller's locale.
    process_options in_utf8;
    in_utf8.env = {"LC_ALL=C.UTF-8"};
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(std::to_string(argument.size()) + " bytes: " +
                     testing::PrintToString(argument.substr(0, 8)));
        const process_result windows =
            run_with_deadline({WINE64, wine_program.exe, argument}, in_utf8);
        const process_result native = run_with_deadline({COMPLEANNO_BINARY, argument}, {});
        ASSERT_EQ(native.exit_code, 64);
        EXPECT_EQ(windows.err, with_crlf(native.err));
        EXPECT_EQ(windows.exit_code, 64);
    }
}

// --- on a console -----------------------------------------------------------

// A run with a pseudo-terminal as standard input (and as its controlling
// terminal), the keys typed once the prompt is out and the terminal has
// left its line mode, and standard output a pipe, or the pseudo-terminal
// too.
struct console_run {
    std::string out;  // what came through the pipe, or the terminal
    int exit_code = -1;
    bool timed_out = false;
    bool left_line_mode = false;  // the terminal's ICANON went off
};

// The bytes typed on the terminal that no reader has taken yet; 0 when the
// terminal cannot be asked.
int unread_keys(const std::string& terminal) {
    const int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    int unread = 0;
    if (ioctl(fd, FIONREAD, &unread) != 0) unread = 0;
    close(fd);
    return unread;
}

std::vector<std::string> rendered(const std::string& output);

std::mutex starting_a_console;

// shown_before_last, when given, is what the screen's last row is to end
// with before the last key is typed.
console_run run_on_console(const std::vector<std::string>& argv,
                           const std::vector<std::string>& keys, bool output_on_terminal,
                           const std::string& shown_before_last = "") {
    console_run run;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    // Several runs may start at once (four_at_a_time): no other run's child
    // may take this terminal's descriptors along before they are marked to
    // close at its exec, or the terminal would not end with this run.
    std::unique_lock<std::mutex> starting(starting_a_console);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty";
        return run;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        close(master);
        close(slave);
        return run;
    }
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    argp.reserve(args.size() + 1);
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork";
        close(master);
        close(slave);
        close(out[0]);
        close(out[1]);
        return run;
    }
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(output_on_terminal ? slave : out[1], 1);
        dup2(output_on_terminal ? slave : out[1], 2);
        close(master);
        close(slave);
        execvp(argp[0], argp.data());
        _exit(127);
    }
    starting.unlock();
    close(slave);
    close(out[1]);
    const int reader = output_on_terminal ? master : out[0];
    char terminal_name[64] = "";
    ptsname_r(master, terminal_name, sizeof terminal_name);
    const std::string terminal = terminal_name;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience_seconds);
    // Drains what is there, waiting up to wait_ms; false once the output
    // has ended.
    const auto drain = [&](int wait_ms) {
        pollfd readable{reader, POLLIN, 0};
        if (poll(&readable, 1, wait_ms) <= 0) return true;
        char chunk[4096];
        const ssize_t n = read(reader, chunk, sizeof chunk);
        if (n <= 0) return false;
        run.out.append(chunk, static_cast<std::size_t>(n));
        return true;
    };
    const auto in_time = [&] { return std::chrono::steady_clock::now() < deadline; };
    bool open = true;
    while (open && run.out.find("(gg/mm/aaaa):") == std::string::npos && in_time()) {
        open = drain(100);
    }
    // The program reads once the terminal is out of its line mode: a key
    // typed before would be the kernel's to echo and edit (Wine's console
    // leaves that mode a moment after the program has asked it to).
    const auto in_line_mode = [&] {
        termios mode{};
        return tcgetattr(master, &mode) != 0 || (mode.c_lflag & ICANON) != 0;
    };
    while (open && in_line_mode() && in_time()) open = drain(5);
    run.left_line_mode = !in_line_mode();
    // Each key once the program's side has read the ones before it, so
    // that each comes in a read of its own, as a person's keys do.
    const auto last_row_shows = [&](const std::string& text) {
        const std::vector<std::string> rows = rendered(run.out);
        return !rows.empty() && rows.back().size() >= text.size() &&
               rows.back().compare(rows.back().size() - text.size(), text.size(), text) == 0;
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        while (open && unread_keys(terminal) > 0 && in_time()) open = drain(5);
        if (i + 1 == keys.size() && !shown_before_last.empty()) {
            while (open && !last_row_shows(shown_before_last) && in_time()) open = drain(100);
        }
        (void)!write(master, keys[i].data(), keys[i].size());
    }
    while (open && in_time()) open = drain(100);
    int status = 0;
    if (open) {
        // The whole group the child made with setsid, its pid: Wine's console
        // (conhost) and the programs on it, which would outlive the server.
        kill(-pid, SIGKILL);
        run.timed_out = true;
    }
    waitpid(pid, &status, 0);
    forget_faked_clock(pid);
    close(master);
    if (!output_on_terminal) close(out[0]);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Every case of the table of whole runs for the console, typed a key at a
// time, with standard output a pipe: the echo, byte for byte, BEL included,
// and the status.
TEST(WindowsUnderWine, RunCasesOnTheConsole) {
    ASSERT_EQ(run_cases_error(), "");
    const std::vector<const run_case*> cases = run_cases_for(service::console);
    std::vector<console_run> results(cases.size());
    four_at_a_time(cases.size(), [&](std::size_t k) {
        results[k] = run_on_console(windows_command(cases[k]->date), typed_keys(cases[k]->input), false);
    });
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const run_case* c = cases[k];
        const console_run& windows = results[k];
        SCOPED_TRACE(c->where(service::console));
        EXPECT_FALSE(windows.timed_out) << windows.out;
        EXPECT_TRUE(windows.left_line_mode);
        EXPECT_EQ(testing::PrintToString(windows.out), testing::PrintToString(c->output(service::console)));
        EXPECT_EQ(windows.exit_code, c->status(service::console));
    }
}

// The rows a terminal shows for output: CR, LF and BS move the cursor,
// and of the escape sequences that Wine's console writes to a terminal,
// erase to the end of the row (K) and moves right (C), left (D), to a
// column (G) or to a place (H); every other sequence (the cursor hidden
// and shown again around each write) changes nothing on the screen.
std::vector<std::string> rendered(const std::string& output) {
    // A cell holds one character: a byte, or a UTF-8 sequence whose
    // continuation bytes join the cell before them.
    using row_cells = std::vector<std::string>;
    std::vector<row_cells> rows(1);
    std::size_t row = 0, column = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < output.size() && !(output[end] >= '@' && output[end] <= '~')) ++end;
            if (end == output.size()) break;
            const std::string parameters = output.substr(i + 2, end - i - 2);
            const int n = parameters.empty() || parameters[0] == '?' ? 1 : std::atoi(parameters.c_str());
            const int count = n > 0 ? n : 1;
            switch (output[end]) {
                case 'K': if (rows[row].size() > column) rows[row].resize(column); break;
                case 'C': column += static_cast<std::size_t>(count); break;
                case 'D': column -= std::min(column, static_cast<std::size_t>(count)); break;
                case 'G': column = static_cast<std::size_t>(count - 1); break;
                case 'H': {
                    const std::size_t semicolon = parameters.find(';');
                    row = static_cast<std::size_t>(std::max(1, std::atoi(parameters.c_str())) - 1);
                    column = semicolon == std::string::npos
                                 ? 0
                                 : static_cast<std::size_t>(
                                       std::max(1, std::atoi(parameters.c_str() + semicolon + 1)) - 1);
                    if (rows.size() <= row) rows.resize(row + 1);
                    break;
                }
                default: break;
            }
            i = end;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == rows.size()) rows.emplace_back();
        } else if (c == '\b') {
            if (column > 0) --column;
        } else if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && column > 0 &&
                   rows[row].size() >= column) {
            rows[row][column - 1] += c;
        } else if (static_cast<unsigned char>(c) >= 32) {
            if (rows[row].size() <= column) rows[row].resize(column + 1, " ");
            rows[row][column++] = std::string(1, c);
        }
    }
    std::vector<std::string> shown;
    for (row_cells& cells : rows) {
        while (!cells.empty() && cells.back() == " ") cells.pop_back();
        std::string text;
        for (const std::string& cell : cells) text += cell;
        shown.push_back(text);
    }
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    return shown;
}

TEST(ScreenRenderer, ShowsWhatATerminalShows) {
    EXPECT_EQ(rendered("\x1b[?25lab\x1b[K\x1b[1Cc\x1b[?25h\r\r\nxyz\b\x1b[K\r\n\r\n1\x1b[2;2H2"),
              (std::vector<std::string>{"ab c", "x2", "", "1"}));
    // A UTF-8 character is one cell: erased by one step back.
    EXPECT_EQ(rendered("1\xc3\xa9\xe2\x94\xac\b \b\xc3\xa9"),
              (std::vector<std::string>{"1\xc3\xa9\xc3\xa9"}));
}

// What the probe reports once the program has ended: its status and the
// console's input mode, against the mode before it started.
struct console_report {
    std::string mode_before, status, mode_after;
};

console_report report_of(const std::string& output) {
    console_report report;
    const auto value = [&](const std::string& mark) {
        const std::size_t at = output.find(mark);
        if (at == std::string::npos) return std::string("(none)");
        const std::size_t start = at + mark.size();
        return output.substr(start, output.find_first_not_of("0123456789abcdef", start) - start);
    };
    report.mode_before = value("probe:before:mode=");
    report.status = value("probe:after:status=");
    report.mode_after = value(",mode=");
    return report;
}

// On Wine's console, with the console on a terminal: the screen shows
// what the native program's terminal shows, and the console's input mode
// is as it was after every way out of the read: Enter, the end of the
// line by Ctrl-D, and Ctrl-C, which ends the program as interrupted.
TEST(WindowsUnderWine, ConsoleShowsTheLineAndGetsItsModeBack) {
    struct ending {
        const char* name;
        std::vector<std::string> keys;
        const char* status;  // as the probe reports it, in hexadecimal
        // Shown before the last key: Wine's console takes a Ctrl-C that
        // comes while it is still busy with the keys before it badly (at
        // times no process on it ends).
        const char* shown_before_last;
    };
    // Lines whose answer needs no date: the program the probe starts runs
    // out of reach of the faked clock's clean-up.
    const ending endings[] = {
        {"Enter", {"1", "5", "/", "1", "3", "\b", "4", "/", "1", "9", "9", "0", "\r"}, "ff", ""},
        {"Ctrl-D", {"1", ".", "\x04"}, "2e", ""},
        {"Ctrl-C", {"1", "5", "\x03"}, "c000013a", ": 15"},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        const console_run windows =
            run_on_console({WINE64, wine_program.console_probe, wine_program.exe}, e.keys, true, e.shown_before_last);
        ASSERT_FALSE(windows.timed_out) << windows.out;
        const console_report report = report_of(windows.out);
        EXPECT_EQ(report.status, e.status) << windows.out;
        EXPECT_NE(report.mode_before, "(none)") << windows.out;
        EXPECT_EQ(report.mode_after, report.mode_before) << windows.out;
        if (std::string(e.name) == "Ctrl-C") {
            continue;  // the native program ends by SIGINT: nothing to compare
        }
        const console_run native = run_on_console({COMPLEANNO_BINARY}, e.keys, true);
        // Without the probe's own rows.
        std::vector<std::string> shown;
        for (const std::string& row : rendered(windows.out)) {
            if (row.rfind("probe:", 0) != 0) shown.push_back(row);
        }
        while (!shown.empty() && shown.back().empty()) shown.pop_back();
        EXPECT_EQ(shown, rendered(native.out)) << testing::PrintToString(windows.out);
    }
}

// What the program wrote on the probe's console, without the probe's rows.
std::string without_probe(std::string output) {
    const std::size_t before = output.find("probe:before:");
    if (before != std::string::npos) {
        output.erase(before, output.find("\r\n", before) + 2 - before);
    }
    const std::size_t after = output.find("\r\nprobe:after:");
    if (after != std::string::npos) output.erase(after);
    return output;
}

std::string in_hexadecimal(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    return text;
}

// Keys in the console's code page, typed on the terminal (in UTF-8, which
// Wine's console decodes) or given as a keyboard gives them (Alt and the
// numeric keypad): the line keeps the code page's bytes, as DOS has them,
// so that the run ends as the Linux program's with those bytes from a
// pipe; the echo shows the code page's letters as the letters they are,
// on the screen and in a pipe, and any other byte in its visible form.
TEST(WindowsUnderWine, CodePageKeysAreKeptAsOnDosAndShownAsLetters) {
    struct code_page_case {
        const char* name;
        const char* code_page;
        const char* given;               // for the probe's --keys
        std::vector<std::string> typed;  // on the terminal
        std::string as_dos;              // the same line as bytes, from a pipe
        std::string raw, visible;        // where the echo differs from as_dos
        std::string row_end;             // the screen's row of the prompt
    };
    const code_page_case cases[] = {
        {"é typed on 850", "850", "", {"1", "\xc3\xa9", "\r"}, "1\x82\r", "", "", ": 1\xc3\xa9"},
        {"é typed with Alt and the keypad on 850", "850", "u+0031,alt+0233=00e9,u+000d", {},
         "1\x82\r", "", "", ": 1\xc3\xa9"},
        {"letters that would start UTF-8, one erased", "850",
         "u+0031,u+252c,u+00e9,u+0008,u+000d", {}, "1\xc2\x82\b\r", "", "", ": 1\xe2\x94\xac"},
        {"a byte that is a C1 control in 1252", "1252", "u+0031,u+0081,u+000d", {}, "1\x81\r",
         "\x81", "M-^A", ": 1M-^A"},
    };
    for (const code_page_case& c : cases) {
        SCOPED_TRACE(c.name);
        process_options options;
        options.input = c.as_dos;
        const process_result native = run_with_deadline({COMPLEANNO_BINARY}, options);
        std::string expected = native.out;
        if (!c.raw.empty()) {
            const std::size_t at = expected.find(c.raw);
            ASSERT_NE(at, std::string::npos) << expected;
            expected.replace(at, c.raw.size(), c.visible);
        }
        std::vector<std::string> probe = {"env", "LC_ALL=C.UTF-8", WINE64, wine_program.console_probe,
                                          "--code-page", c.code_page};
        if (c.given[0] != '\0') probe.insert(probe.end(), {"--keys", c.given});
        probe.emplace_back(wine_program.exe);
        const console_run piped = run_on_console(probe, c.typed, false);
        ASSERT_FALSE(piped.timed_out) << piped.out;
        EXPECT_EQ(without_probe(piped.out), expected);
        EXPECT_EQ(report_of(piped.out).status, in_hexadecimal(native.exit_code)) << piped.out;

        const console_run shown = run_on_console(probe, c.typed, true);
        ASSERT_FALSE(shown.timed_out) << shown.out;
        const std::vector<std::string> rows = rendered(shown.out);
        const auto prompt_row = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
            return row.rfind("Dammi", 0) == 0;
        });
        ASSERT_NE(prompt_row, rows.end()) << testing::PrintToString(shown.out);
        EXPECT_TRUE(prompt_row->size() >= c.row_end.size() &&
                    prompt_row->compare(prompt_row->size() - c.row_end.size(), c.row_end.size(),
                                        c.row_end) == 0)
            << testing::PrintToString(*prompt_row);
    }
}

// Redirected input echoed on Wine's console: an escape sequence in a date
// file (one that sets the window's title, one that makes a terminal answer)
// reaches the terminal as ^[ and so on, a letter of the console's code page
// as itself, and a Backspace takes back what the last byte showed; the run
// ends as the Linux program's on the same bytes.
TEST(WindowsUnderWine, RedirectedInputOnTheConsoleShowsNoControl) {
    const std::string input = "\x1b]2;x\a1\x82\x1b[6n\b\b\r\n";
    const std::filesystem::path file =
        std::filesystem::path(WINE_PREFIX).parent_path() / "controls.txt";
    write_file(file, input);
    process_options options;
    options.input = input;
    const process_result native = run_with_deadline({COMPLEANNO_BINARY}, options);
    const console_run shown = run_on_console(
        {"sh", "-c", "exec env LC_ALL=C.UTF-8 \"$@\" <\"$0\"", file.string(), WINE64,
         wine_program.console_probe, "--code-page", "850", wine_program.exe},
        {}, true);
    ASSERT_FALSE(shown.timed_out) << shown.out;
    EXPECT_EQ(report_of(shown.out).status, in_hexadecimal(native.exit_code)) << shown.out;
    EXPECT_EQ(shown.out.find("\x1b]"), std::string::npos) << testing::PrintToString(shown.out);
    EXPECT_EQ(shown.out.find("\x1b[6n"), std::string::npos) << testing::PrintToString(shown.out);
    const std::vector<std::string> rows = rendered(shown.out);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "Dammi la tua data di nascita (gg/mm/aaaa): ^[]2;x^G1\xc3\xa9^[["),
              rows.end())
        << testing::PrintToString(shown.out);
}

// The Escape key with nothing after it in its key event, and Enter: the
// Esc is kept and shown as on Linux. (Given as key events: Wine's console
// reads an Esc and Enter typed close together on its terminal as Alt+Enter.)
TEST(WindowsUnderWine, ALoneEscIsKeptAsOnLinux) {
    const console_run native = run_on_console({COMPLEANNO_BINARY}, {"1", "\x1b", "\r"}, false);
    const console_run windows = run_on_console(
        {WINE64, wine_program.console_probe, "--keys", "u+0031,esc,u+000d", wine_program.exe}, {}, false);
    ASSERT_FALSE(native.timed_out);
    ASSERT_FALSE(windows.timed_out) << windows.out;
    EXPECT_EQ(without_probe(windows.out), native.out);
    EXPECT_EQ(report_of(windows.out).status, in_hexadecimal(native.exit_code)) << windows.out;
}

// Keys that a terminal cannot type, put into the console as a keyboard
// gives them: a character beyond U+FFFF as a surrogate pair in two key
// events, and a key held down, one event with a repeat count above 1 (on
// Linux, typed that many times). The line, its echo and the status as on
// Linux, in UTF-8 (code page 65001).
TEST(WindowsUnderWine, SurrogatePairsAndHeldKeysAsOnLinux) {
    const std::string linear_b = "\xf0\x90\x80\x80";  // U+10000, one column
    const struct {
        const char* name;
        const char* given;
        std::vector<std::string> typed;
    } cases[] = {
        {"a character beyond U+FFFF", "u+0031,u+d800,u+dc00,u+000d", {"1", linear_b, "\r"}},
        {"one erased, one kept", "u+d800,u+dc00,u+0008,u+d83c,u+df82,u+000d",
         {linear_b, "\b", "\xf0\x9f\x8e\x82", "\r"}},
        {"a held key", "u+0031*3,u+000d", {"1", "1", "1", "\r"}},
        {"a held key past the line's room, the bell for each key more", "u+0031*18,u+000d",
         {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1",
          "\r"}},
        {"a held Backspace", "u+0031,u+0032,u+0033,u+0008*2,u+000d", {"1", "2", "3", "\b", "\b", "\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const console_run native =
            run_on_console({"env", "LC_ALL=C.UTF-8", COMPLEANNO_BINARY}, c.typed, false);
        const console_run windows = run_on_console(
            {WINE64, wine_program.console_probe, "--code-page", "65001", "--keys", c.given, wine_program.exe}, {},
            false);
        ASSERT_FALSE(native.timed_out);
        ASSERT_FALSE(windows.timed_out) << windows.out;
        EXPECT_EQ(without_probe(windows.out), native.out);
        EXPECT_EQ(report_of(windows.out).status, in_hexadecimal(native.exit_code)) << windows.out;
    }
}

// Keys typed the moment the prompt shows must be the editor's: the console
// leaves its line input before the prompt is written. The probe holds the
// program's first write (the prompt) until the console has left it, and
// says in what mode the console was while the write waited. (Whether
// Wine's console has also taken its terminal out of the terminal's line
// mode by then is up to a thread of Wine's own, which no program can wait
// for: typed on the terminal that early, a key may still be the
// terminal's, so that is not tested here.)
TEST(WindowsUnderWine, ConsoleLeavesLineInputBeforeThePromptIsWritten) {
    const console_run run = run_on_console(
        {WINE64, wine_program.console_probe, "--keys", "u+0031,u+0008,u+0032,u+000d", "--hold-output", "1",
         wine_program.exe},
        {}, false);
    ASSERT_FALSE(run.timed_out) << run.out;
    const std::string mark = "probe:held:mode=";
    const std::size_t at = run.out.find(mark);
    ASSERT_NE(at, std::string::npos) << run.out;
    const unsigned long held = std::strtoul(run.out.c_str() + at + mark.size(), nullptr, 16);
    EXPECT_EQ(held & 0x6UL, 0UL) << "line input or echo still on: " << run.out;  // 2 and 4
    EXPECT_EQ(report_of(run.out).status, "ff") << run.out;
    EXPECT_NE(run.out.find("(gg/mm/aaaa): 1\b \b2\r"), std::string::npos) << run.out;
}

// On the console's own screen a character beyond U+FFFF takes a cell for
// each half of its surrogate pair: typed and erased there, it is taken off
// whole, both cells.
TEST(WindowsUnderWine, ACharacterBeyondUFFFFIsErasedWholeOnTheConsole) {
    const console_run shown = run_on_console(
        {"env", "LC_ALL=C.UTF-8", WINE64, wine_program.console_probe, "--code-page", "65001", "--keys",
         "u+0031,u+d800,u+dc00,u+0008,u+0032,u+000d", wine_program.exe},
        {}, true);
    ASSERT_FALSE(shown.timed_out) << shown.out;
    const std::vector<std::string> rows = rendered(shown.out);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Dammi la tua data di nascita (gg/mm/aaaa): 12"),
              rows.end())
        << testing::PrintToString(rows);
}

// Redirected input echoed on the console in code pages 850 and 1252: a
// Backspace after a control byte shown as ^X, after a byte that is no
// letter of the code page shown as M-^X, or after a letter, takes back
// all that the byte showed and no more; the run ends as on Linux.
TEST(WindowsUnderWine, RedirectedBackspaceOnTheConsoleTakesBackWhatShowed) {
    const struct {
        const char* code_page;
        std::string input;
        std::string row;  // the prompt's row
    } cases[] = {
        {"850", "1\x01\b2\x7f\b3\x82\b4\x1b\b\b5\r\n", "Dammi la tua data di nascita (gg/mm/aaaa): 1235"},
        {"1252", "1\x81\b2\x1b\b3\x9d\b4\xe9\b5\x8f\x90\b\b\r\n",
         "Dammi la tua data di nascita (gg/mm/aaaa): 12345"},
        // UTF-8: a C1 control, an overlong form and a 4-byte character,
        // each taken back byte by byte.
        {"65001", "1\xc2\x9f\b\b2\xc0\xaf\b\b3\xf0\x90\x80\x80\b\b\b\b4\r\n",
         "Dammi la tua data di nascita (gg/mm/aaaa): 1234"},
    };
    const std::filesystem::path file =
        std::filesystem::path(WINE_PREFIX).parent_path() / "backspaces.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code_page);
        write_file(file, c.input);
        process_options options;
        options.input = c.input;
        const process_result native = run_with_deadline({COMPLEANNO_BINARY}, options);
        const console_run shown = run_on_console(
            {"sh", "-c", "exec env LC_ALL=C.UTF-8 \"$@\" <\"$0\"", file.string(), WINE64,
             wine_program.console_probe, "--code-page", c.code_page, wine_program.exe},
            {}, true);
        ASSERT_FALSE(shown.timed_out) << shown.out;
        EXPECT_EQ(report_of(shown.out).status, in_hexadecimal(native.exit_code)) << shown.out;
        const std::vector<std::string> rows = rendered(shown.out);
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.row), rows.end())
            << testing::PrintToString(rows);
    }
}

// A refused argument on Wine's console: written as characters, so that a
// letter beyond ASCII shows as itself whatever the console's code page,
// and its control bytes quoted, so that none reaches the terminal.
TEST(WindowsUnderWine, RefusalOnTheConsoleShowsItsCharacters) {
    // Wine reads the argument's bytes in the locale's character set: UTF-8
    // whatever the caller's.
    const console_run windows = run_on_console(
        {"env", "LC_ALL=C.UTF-8", WINE64, wine_program.exe, "\x1b]2;x\a \xc3\xa9\xe2\x82\xac"}, {},
        true);
    ASSERT_FALSE(windows.timed_out) << windows.out;
    EXPECT_EQ(windows.exit_code, 64);
    EXPECT_EQ(windows.out.find("\x1b]"), std::string::npos) << testing::PrintToString(windows.out);
    const std::vector<std::string> rows = rendered(windows.out);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "compleanno: argomento non valido: '\\033]2;x\\a \xc3\xa9\xe2\x82\xac' "
                        "(vedi compleanno --help)"),
              rows.end())
        << testing::PrintToString(windows.out);
}

// --- without Wine ---------------------------------------------------------

// The retry's rule, on made-up outcomes: a start that failed, alone or
// as one run of a shell that prints each status, and outcomes that are the
// program's own.
TEST(WineStart, AFailedStartIsToldFromTheProgramsOwnOutcomes) {
    struct start_case {
        const char* name;
        bool under_wine;
        int exit_code;
        std::string out, err;
        bool timed_out;
        bool failed_start;
    };
    const std::string prompt = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";
    const start_case cases[] = {
        {"no output, status 1", true, 1, "", "", false, true},
        {"no output, status 1, not Wine", false, 1, "", "", false, false},
        {"a line on standard error, status 1", true, 1, "", "x\n", false, false},
        {"no output, status 0", true, 0, "", "", false, false},
        {"no output, status 2", true, 2, "", "", false, false},
        {"no output, timed out", true, 1, "", "", true, false},
        {"the first of two runs", true, 0, wine_run_mark + "[1]" + wine_run_mark + prompt + "[106]", "",
         false, true},
        {"the second of two runs", true, 0, wine_run_mark + prompt + "[106]" + wine_run_mark + "[1]", "",
         false, true},
        {"two runs that wrote, one ended with 1", true, 0,
         wine_run_mark + prompt + "[1]" + wine_run_mark + prompt + "[106]", "", false, false},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        process_result r;
        r.exit_code = c.exit_code;
        r.out = c.out;
        r.err = c.err;
        r.timed_out = c.timed_out;
        const std::vector<std::string> argv =
            c.under_wine ? two_runs({WINE64, wine_program.exe}) : two_runs({COMPLEANNO_BINARY});
        EXPECT_EQ(is_failed_wine_start(argv, r), c.failed_start);
    }
}

// The tests that take the programs' paths and the zip's, run again by
// this program under each locale a user may have: LANG and LC_ALL unset,
// C, and it_IT.UTF-8 (made with localedef in a folder of the test's own),
// from a current folder whose name holds a space and a non-ASCII letter,
// as ctest's is in such a clone (Wine, in the C locale, could not start a
// program there). The paths hold them too, whatever the build tree's.
TEST(WindowsUnderWine, PathsWithASpaceAndAnAccentInAnyLocale) {
    const std::filesystem::path locales = std::filesystem::path(WINE_PREFIX).parent_path() / "locales a b città";
    std::filesystem::remove_all(locales);
    std::filesystem::create_directories(locales);
    const process_result made =
        run_process({"localedef", "-i", "it_IT", "-f", "UTF-8", (locales / "it_IT.UTF-8").string()}, {});
    ASSERT_EQ(made.exit_code, 0) << "localedef cannot make it_IT.UTF-8 (make deps installs locales "
                                    "and libc-l10n): "
                                 << made.err;
    const std::vector<std::string> unset = {"env",        "-u", "LANG",        "-u", "LC_ALL", "-u",
                                            "LC_CTYPE",   "-u", "LC_MESSAGES", "-u", "LANGUAGE"};
    const struct {
        const char* name;
        std::vector<std::string> assignments;
    } cases[] = {
        {"LANG and LC_ALL unset", {}},
        {"C", {"LC_ALL=C"}},
        {"it_IT.UTF-8", {"LOCPATH=" + locales.string(), "LANG=it_IT.UTF-8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                         locales.string()};
        argv.insert(argv.end(), unset.begin(), unset.end());
        argv.insert(argv.end(), c.assignments.begin(), c.assignments.end());
        argv.insert(argv.end(), {self_path, "--under-wine",
                                 "--gtest_filter=WindowsUnderWine.RunCasesFromAPipe:"
                                 "WindowsUnderWine.SurrogatesOnTheCommandLine:"
                                 "WindowsUnderWine.ClosedStandardInputIsAnEmptyLine:"
                                 "WindowsZip.HoldsTheProgramTheReadmeAndTheLicence"});
        process_options options;
        options.timeout_seconds = 10 * patience_seconds;
        const process_result r = run_process(argv, options);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("[  PASSED  ] 4 tests."), std::string::npos) << r.out;
    }
}

// objdump's report is read in the C locale, the one it is written for.
process_result objdump_p() {
    process_options options;
    options.env = {"LC_ALL=C"};
    return run_process({OBJDUMP, "-p", COMPLEANNO_EXE}, options);
}

TEST(WindowsExecutable, IsAConsoleProgramForX86_64ThatImportsKernel32Alone) {
    const process_result dump = objdump_p();
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_NE(dump.out.find("file format pei-x86-64"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("(Windows CUI)"), std::string::npos) << dump.out;
    std::vector<std::string> dlls;
    const std::string mark = "DLL Name: ";
    for (std::size_t at = dump.out.find(mark); at != std::string::npos;
         at = dump.out.find(mark, at + 1)) {
        const std::size_t start = at + mark.size();
        dlls.push_back(dump.out.substr(start, dump.out.find('\n', start) - start));
    }
    EXPECT_EQ(dlls, std::vector<std::string>{"KERNEL32.dll"});
}

// The sections compleanno.ld lays out, with their flags: the code alone
// executable, and not writable; the strings and the import tables in
// .rdata, read-only and not executable; the zeroed data taking no room in
// the file; the resource in .rsrc, where the tools look for it. Loaded at
// any address (DYNAMIC_BASE, and nothing marks its relocations as
// stripped), with high-entropy addresses and no execution of data.
TEST(WindowsExecutable, KeepsItsCodeAloneExecutableAndItsDataNot) {
    process_options options;
    options.env = {"LC_ALL=C"};
    const process_result headers = run_process({OBJDUMP, "-h", COMPLEANNO_EXE}, options);
    ASSERT_EQ(headers.exit_code, 0) << headers.err;
    std::vector<std::string> sections;
    std::istringstream lines(headers.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string index, name;
        std::string flags;
        if (words >> index >> name && index.find_first_not_of("0123456789") == std::string::npos &&
            std::getline(lines, flags)) {
            sections.push_back(name + ":" + flags.substr(flags.find_first_not_of(' ')));
        }
    }
    EXPECT_EQ(sections, (std::vector<std::string>{
                            ".text:CONTENTS, ALLOC, LOAD, READONLY, CODE",
                            ".rdata:CONTENTS, ALLOC, LOAD, READONLY, DATA",
                            ".bss:ALLOC",
                            ".rsrc:CONTENTS, ALLOC, LOAD, DATA",
                        }))
        << headers.out;
    const process_result dump = objdump_p();
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    for (const char* line : {"There is an import table in .rdata at ", "DllCharacteristics\t00000160\n",
                             "\t\t\t\t\tHIGH_ENTROPY_VA\n", "\t\t\t\t\tDYNAMIC_BASE\n",
                             "\t\t\t\t\tNX_COMPAT\n"}) {
        EXPECT_NE(dump.out.find(line), std::string::npos) << line << "in\n" << dump.out;
    }
    EXPECT_EQ(dump.out.find("relocations stripped"), std::string::npos) << dump.out;
}

// SetFilePointer, given no high part, fails on Windows for a place past
// 4 GiB; Wine's is lenient there, so under Wine the give-back past 4 GiB
// passes either way, and what the program imports is what shows it.
TEST(WindowsExecutable, GivesAFileBackWithSetFilePointerEx) {
    const process_result dump = objdump_p();
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    std::vector<std::string> names;
    std::istringstream lines(dump.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string vma, hint, name, rest;
        if (words >> vma >> hint >> name && !(words >> rest) &&
            hint.find_first_not_of("0123456789") == std::string::npos &&
            name.rfind("SetFilePointer", 0) == 0) {
            names.push_back(name);
        }
    }
    EXPECT_EQ(names, std::vector<std::string>{"SetFilePointerEx"}) << dump.out;
}

// The version resource as Windows' Properties dialog and installers read
// it, read back from the .exe: the file and product version from the
// project's, in Italian, and each string of its table, the whole table
// and nothing else.
TEST(WindowsExecutable, CarriesItsVersionResource) {
    const process_result resources = run_process({WINDRES, "-i", COMPLEANNO_EXE, "-O", "rc"}, {});
    ASSERT_EQ(resources.exit_code, 0) << resources.err;
    const std::string numbers = COMPLEANNO_VERSION_NUMBERS;
    for (const std::string& line : std::vector<std::string>{
             "LANGUAGE 16, 1\n", "1 VERSIONINFO\n", " FILEVERSION " + numbers + "\n",
             " PRODUCTVERSION " + numbers + "\n", "    VALUE \"Translation\", 0x410, 1200\n"}) {
        EXPECT_NE(resources.out.find(line), std::string::npos) << line << "in\n" << resources.out;
    }
    const std::string version = COMPLEANNO_VERSION;
    const std::string table =
        "    BLOCK \"041004B0\"\n"
        "    BEGIN\n"
        "      VALUE \"CompanyName\", \"the compleanno developers\"\n"
        "      VALUE \"FileDescription\", \"compleanno - quanti anni compirai e tra quanti giorni\"\n"
        "      VALUE \"FileVersion\", \"" + version + "\"\n"
        "      VALUE \"InternalName\", \"compleanno\"\n"
        "      VALUE \"LegalCopyright\", \"Copyright (c) 2026 the compleanno developers\"\n"
        "      VALUE \"OriginalFilename\", \"compleanno.exe\"\n"
        "      VALUE \"ProductName\", \"compleanno\"\n"
        "      VALUE \"ProductVersion\", \"" + version + "\"\n"
        "    END\n";
    const std::size_t at = resources.out.find("    BLOCK \"041004B0\"\n");
    ASSERT_NE(at, std::string::npos) << resources.out;
    EXPECT_EQ(resources.out.substr(at, resources.out.find("    END\n", at) + 8 - at), table);
}

// Unpacked as a user would, from a folder whose name holds a space and a
// non-ASCII letter: cmake reads the archive's name in the locale's
// character set, and in the C locale it opens nothing there and still
// ends with 0; the name is UTF-8, and so is the locale it is given.
TEST(WindowsZip, HoldsTheProgramTheReadmeAndTheLicence) {
    const std::filesystem::path scratch = std::filesystem::path(WINE_PREFIX).parent_path() / "zip a b città";
    const std::filesystem::path dir = scratch / "unzipped";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(dir);
    const std::filesystem::path zip = scratch / std::filesystem::path(WINDOWS_ZIP).filename();
    std::filesystem::copy_file(WINDOWS_ZIP, zip);
    process_options in_utf8;
    in_utf8.env = {"LC_ALL=C.UTF-8"};
    const process_result unpacked =
        run_process({"sh", "-c", "cd \"$1\" && exec \"$2\" -E tar xf \"$3\"", "sh", dir.string(),
                     CMAKE_COMMAND, zip.string()},
                    in_utf8);
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    const std::filesystem::path top = dir / WINDOWS_ZIP_TOP;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(std::filesystem::relative(entry.path(), dir).string());
    }
    std::sort(names.begin(), names.end());
    const std::string t = WINDOWS_ZIP_TOP;
    EXPECT_EQ(names, (std::vector<std::string>{t, t + "/LICENSE.txt", t + "/README.txt",
                                               t + "/compleanno.exe"}));
    EXPECT_EQ(read_file(top / "compleanno.exe"), read_file(COMPLEANNO_EXE));
    // The texts as written, with CR LF line ends and no bare LF.
    for (const auto& [copy, original] :
         {std::pair{"README.txt", README_FILE}, std::pair{"LICENSE.txt", LICENSE_FILE}}) {
        SCOPED_TRACE(copy);
        const std::string text = read_file(top / copy);
        std::string as_lf;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at byte " << i;
            }
            if (text[i] != '\r') {
                as_lf += text[i];
            }
        }
        EXPECT_EQ(as_lf, read_file(original));
    }
}

// The zip's central directory: each entry's name, its DOS time and date,
// and the Unix mode in the high half of its external attributes.
struct zip_entry {
    std::string name;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t mode;
};

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

std::vector<zip_entry> zip_directory(const std::string& zip) {
    const std::size_t end = zip.rfind(std::string("PK\5\6", 4));
    EXPECT_NE(end, std::string::npos) << "no end of central directory";
    std::vector<zip_entry> entries;
    if (end == std::string::npos) {
        return entries;
    }
    const std::uint32_t count = little_endian(zip, end + 10, 2);
    std::size_t at = little_endian(zip, end + 16, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(little_endian(zip, at, 4), 0x02014b50u) << "entry " << i;
        const std::uint32_t name_size = little_endian(zip, at + 28, 2);
        entries.push_back({zip.substr(at + 46, name_size),
                           static_cast<std::uint16_t>(little_endian(zip, at + 12, 2)),
                           static_cast<std::uint16_t>(little_endian(zip, at + 14, 2)),
                           little_endian(zip, at + 38, 4) >> 16});
        at += 46 + name_size + little_endian(zip, at + 30, 2) + little_endian(zip, at + 32, 2);
    }
    return entries;
}

// The time of the last commit, as the zip is packed: from git, or in a
// tree from make dist (no .git) the time every file carries.
std::time_t last_commit_time() {
    const process_result top = run_process({"git", "-C", SOURCE_DIR, "rev-parse", "--show-toplevel"}, {});
    if (top.exit_code == 0 && top.out == std::string(SOURCE_DIR) + "\n") {
        const process_result log =
            run_process({"git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"}, {});
        EXPECT_EQ(log.exit_code, 0) << log.err;
        return static_cast<std::time_t>(std::stoll(log.out));
    }
    struct stat info {};
    EXPECT_EQ(stat(SOURCE_DIR "/CMakeLists.txt", &info), 0);
    return info.st_mtime;
}

TEST(WindowsZip, IsTheSameBytesFromOneCommit) {
    if (std::getenv("SOURCE_DATE_EPOCH") != nullptr) {
        GTEST_SKIP() << "SOURCE_DATE_EPOCH set: the zip's time is the caller's";
    }
    const std::time_t commit = last_commit_time();
    std::tm utc{};
    gmtime_r(&commit, &utc);
    // A zip's time counts seconds by twos.
    const auto dos_time = static_cast<std::uint16_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
    const auto dos_date =
        static_cast<std::uint16_t>((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
    const std::vector<zip_entry> entries = zip_directory(read_file(WINDOWS_ZIP));
    const std::string t = WINDOWS_ZIP_TOP;
    std::vector<std::string> names;
    for (const zip_entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        names.push_back(entry.name);
        EXPECT_EQ(entry.time, dos_time) << "not the last commit's time, in UTC";
        EXPECT_EQ(entry.date, dos_date) << "not the last commit's date, in UTC";
        EXPECT_EQ(entry.mode, entry.name.ends_with(".exe") ? 0100755u : 0100644u) << std::oct << entry.mode;
    }
    // In a fixed order, not the directory's.
    EXPECT_EQ(names, (std::vector<std::string>{t + "/LICENSE.txt", t + "/README.txt", t + "/compleanno.exe"}));
}

}  // namespace

// Skips (status 77) when there is nothing to test: no compleanno.exe
// because the cross compiler is missing, or, for the Wine tests, no Wine.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    self_path = std::filesystem::canonical("/proc/self/exe").string();
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--under-wine") {
            wine_wanted = true;
        }
    }
    if (!std::filesystem::exists(COMPLEANNO_EXE)) {
        std::printf("skipped: no %s (x86_64-w64-mingw32-g++ is missing)\n", COMPLEANNO_EXE);
        return skip_status;
    }
    if (wine_wanted) {
        if (!is_executable(WINE64) || !is_executable(WINESERVER)) {
            std::printf("skipped: wine64 is missing\n");
            return skip_status;
        }
        testing::AddGlobalTestEnvironment(new wine_session);
    }
    return RUN_ALL_TESTS();
}
