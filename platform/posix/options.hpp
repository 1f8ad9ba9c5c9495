// SPDX-License-Identifier: MIT
// The Linux program's command line. A run without arguments never comes
// here: main calls this only when there is at least one.
#pragma once

// Answers --help (-h) or --version (-V) on standard output with status 0,
// or refuses the first other argument with one line on standard error and
// status 64. The first argument decides; any after it are not looked at.
// Never returns.
[[noreturn]] void answer_arguments(int argc, char** argv);
