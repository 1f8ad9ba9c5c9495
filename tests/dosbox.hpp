// SPDX-License-Identifier: MIT
// What the DOSBox tests share: DOSBox's configuration and the batch file
// that catches a program's exit status.
#pragma once

#include <sstream>
#include <string>
#include <vector>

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
