// SPDX-License-Identifier: MIT
// The table of whole runs against the Linux program, its standard input and
// output pipes and its clock faked: each case's bytes in, the table's bytes
// and status out.
#include <gtest/gtest.h>

#include "tests/process.hpp"
#include "tests/run_cases.hpp"

namespace {

// Each case in turn: a run costs less than starting a test of its own.
TEST(RunCases, OnAPipe) {
    ASSERT_EQ(run_cases_error(), "");
    if (!faked_clock_works()) GTEST_SKIP() << "libfaketime not found (make deps installs faketime)";
    if (!program_built()) GTEST_SKIP() << "no program for " << program_architecture() << " (its cross build was skipped)";
    for (const run_case* c : run_cases_for(service::pipe)) {
        SCOPED_TRACE(c->where(service::pipe) + " on " + program_architecture());
        process_options options;
        options.input = c->input;
        options.timeout_seconds = 60;
        const process_result r = run_process(faked_clock_command(c->date), options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(testing::PrintToString(r.out), testing::PrintToString(c->output(service::pipe)));
        EXPECT_EQ(r.exit_code, c->status(service::pipe));
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
