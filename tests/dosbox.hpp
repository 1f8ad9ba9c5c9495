// SPDX-License-Identifier: MIT
// What the DOSBox tests share: DOSBox's configuration, the batch file that
// catches a program's exit status, and a boot that runs many programs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files.hpp"
#include "tests/process.hpp"

// Headless and quiet: no window, no sound, and as fast as the host allows.
inline constexpr char dosbox_conf[] =
    "[sdl]\nfullscreen=false\noutput=surface\n"
    "[dosbox]\nmemsize=4\n"
    "[cpu]\ncore=normal\ncycles=max\n"
    "[mixer]\nnosound=true\n"
    "[midi]\nmpu401=none\nmididevice=none\n"
    "[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n"
    "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    "[joystick]\njoysticktype=none\n"
    "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    "[dos]\nxms=false\nems=false\numb=false\n";

// The command that runs DOSBox in dir on batch under a faked clock at date.
// Everything up to DOSBox execs the next, so the pid the test holds is
// DOSBox's own, which the test's deadline kills. setpriv has the kernel
// kill DOSBox if the test itself ends first (killed, or interrupted with
// Ctrl-C): DOSBox outlives no test.
inline std::vector<std::string> dosbox_command(const std::string& dir, const std::string& date,
                                               const std::string& batch) {
    return {"setpriv", "--pdeathsig", "KILL", "env", "-C", dir, "HOME=" + dir,
            "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "sh", FAKED_CLOCK, date,
            "dosbox", "-conf", "dosbox.conf", "-c", "mount c .", "-c", "c:", "-c", batch};
}

// Long enough for a slow machine, short enough that a hung DOSBox (one that
// waits for a key, or a batch that never reaches its exit) cannot stall the
// test suite.
inline constexpr int dosbox_deadline_seconds = 60;

// LADDER.BAT: leaves the errorlevel in S, 0 to 255, the only way DOS shows
// a status. DOSBox opens the file of a redirection even on a line whose IF
// is false, so the ladder sets a variable and only the line after it
// writes a file.
inline std::string ladder_bat() {
    std::string bat = "@echo off\r\n";
    for (int n = 0; n < 256; ++n) {
        bat += "if errorlevel " + std::to_string(n) + " set S=" + std::to_string(n) + "\r\n";
    }
    return bat;
}

// The status a batch file wrote with "echo %S%>file"; -1 when there is none.
inline int parse_status(const std::string& text) {
    std::istringstream in(text);
    int status = -1;
    in >> status;
    return status;
}

// A DOS command, and the bytes its standard input is redirected from.
struct dos_run {
    std::string command;
    std::string input;
};

// What a run wrote to its redirected standard output, and its status.
struct dos_outcome {
    std::string out;
    int status = -1;
};

// Runs every command in dir, where its programs are, under one DOSBox
// started at date, from a batch file, each with its input and output
// redirected to files of its own and its status caught by the errorlevel
// ladder. Fails the test, fatally, when DOSBox is missing, hangs, or ends
// before the batch does; call it in ASSERT_NO_FATAL_FAILURE.
inline void run_in_one_boot(const std::filesystem::path& dir, const std::string& date,
                            const std::vector<dos_run>& runs, std::vector<dos_outcome>& outcomes) {
    write_file(dir / "dosbox.conf", dosbox_conf);
    write_file(dir / "LADDER.BAT", ladder_bat());
    std::string batch = "@echo off\r\n";
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::string n = std::to_string(k);
        write_file(dir / ("I" + n + ".TXT"), runs[k].input);
        batch += runs[k].command + " < I" + n + ".TXT > O" + n + ".TXT\r\n";
        batch += "call LADDER.BAT\r\n";
        batch += "echo %S%>S" + n + ".TXT\r\n";
    }
    // The marker tells a batch that ran to its end from one cut short.
    batch += "echo end>END.TXT\r\nexit\r\n";
    write_file(dir / "RUN.BAT", batch);

    process_options deadline;
    deadline.timeout_seconds = dosbox_deadline_seconds;
    const process_result dosbox = run_process(dosbox_command(dir.string(), date, "RUN.BAT"), deadline);
    ASSERT_NE(dosbox.exit_code, 127) << "dosbox or libfaketime is not installed (make deps)";
    ASSERT_FALSE(dosbox.timed_out) << "DOSBox did not finish within " << dosbox_deadline_seconds
                                   << " s (a hang?)\n"
                                   << dosbox.out << dosbox.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "END.TXT"))
        << "the batch did not run to its end\n" << dosbox.out << dosbox.err;
    outcomes.clear();
    outcomes.reserve(runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const std::string n = std::to_string(k);
        outcomes.push_back({read_file(dir / ("O" + n + ".TXT")),
                            parse_status(read_file(dir / ("S" + n + ".TXT")))});
    }
}
