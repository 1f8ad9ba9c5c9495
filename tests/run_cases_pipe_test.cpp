// SPDX-License-Identifier: MIT
// The table of whole runs against the Linux program, its standard input and
// output pipes and its clock faked: each case's bytes in, the table's bytes
// and status out.
#include <gtest/gtest.h>

#include "tests/process.hpp"
#include "tests/run_cases.hpp"

namespace {

class OnAPipe : public testing::TestWithParam<const run_case*> {};

TEST_P(OnAPipe, GivesTheTablesBytesAndStatus) {
    if (!faked_clock_works()) GTEST_SKIP() << "libfaketime not found (make deps installs faketime)";
    const run_case& c = *GetParam();
    SCOPED_TRACE(c.where(service::pipe));
    process_options options;
    options.input = c.input;
    options.timeout_seconds = 60;
    const process_result r = run_process(faked_clock_command(c.date), options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(testing::PrintToString(r.out), testing::PrintToString(c.output(service::pipe)));
    EXPECT_EQ(r.exit_code, c.status(service::pipe));
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(RunCases, OnAPipe, testing::ValuesIn(run_cases_for(service::pipe)),
                         [](const auto& info) { return run_case_test_name(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OnAPipe);

TEST(RunCases, TableReadsForAPipe) { EXPECT_EQ(run_cases_error(), ""); }

}  // namespace
