// SPDX-License-Identifier: MIT
// The Windows program's command line, read from GetCommandLineW.
#pragma once

// Returns at once when the command line holds no argument after the
// program's name. Otherwise answers /?, -h or --help, or -V or --version,
// on standard output with status 0, or refuses the first other argument
// with one line on standard error and status 64, as on Linux, and never
// returns. The first argument decides; any after it are not looked at.
void answer_arguments();
