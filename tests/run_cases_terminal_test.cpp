// SPDX-License-Identifier: MIT
// The table of whole runs against the Linux program on a pseudo-terminal,
// its clock faked: each case's input typed a key at a time, each key once
// what the one before showed is on the screen, and the table's bytes and
// status out.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/line_editor.hpp"
#include "tests/process.hpp"
#include "tests/run_cases.hpp"

namespace {

std::uint8_t one_column(const std::uint8_t*, std::uint8_t) { return 1; }

// Whether each key shows anything (an echo, a bell, the line's end), which
// the next key then waits for, from a line editor fed the same keys: a key
// that shows nothing (an arrow, an erase on an empty line) is not waited
// for. A lone ESC shows once the editor has waited for more.
std::vector<terminal_key> paced(const std::vector<std::string>& keys) {
    std::uint8_t text[16];
    line_editor model(text, 15, one_column);
    std::vector<terminal_key> paced_keys;
    for (const std::string& key : keys) {
        bool shows = false;
        for (const char c : key) shows = model.feed(static_cast<std::uint8_t>(c)).echo_size > 0 || shows;
        if (model.waiting()) shows = model.no_more_bytes().echo_size > 0 || shows;
        paced_keys.push_back({key, shows || model.finished()});
    }
    return paced_keys;
}

// Each case in turn: a run costs less than starting a test of its own.
TEST(RunCases, OnATerminal) {
    ASSERT_EQ(run_cases_error(), "");
    if (!faked_clock_works()) GTEST_SKIP() << "libfaketime not found (make deps installs faketime)";
    if (!program_built()) GTEST_SKIP() << "no program for " << program_architecture() << " (its cross build was skipped)";
    for (const run_case* c : run_cases_for(service::terminal)) {
        SCOPED_TRACE(c->where(service::terminal) + " on " + program_architecture());
        const process_result r =
            run_on_terminal(faked_clock_command(c->date), paced(typed_keys(c->input)), 60);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(testing::PrintToString(r.out), testing::PrintToString(c->output(service::terminal)));
        EXPECT_EQ(r.exit_code, c->status(service::terminal));
    }
}

}  // namespace
