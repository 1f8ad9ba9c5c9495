// SPDX-License-Identifier: MIT
// The table of whole runs against COMPLEAN.COM under DOSBox: for every DOS
// case, the table's bytes on standard output and its status. DOSBox starts
// once per date and runs all of that date's cases from a batch file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/dosbox.hpp"
#include "tests/run_cases.hpp"

namespace {

// Runs the table's DOSBox cases grouped by date, each date being one parameterized test. The dates
// are collected once each, in the order the table first gives them, and the test picks out the
// cases of its date again, so it has at least one. Runs and outcomes are matched by index alone.
std::vector<std::string> dates_of_cases() {
    std::vector<std::string> dates;
    for (const run_case* c : run_cases_for(service::dosbox)) {
        if (std::find(dates.begin(), dates.end(), c->date) == dates.end()) dates.push_back(c->date);
    }
    return dates;
}

class UnderDosbox : public testing::TestWithParam<std::string> {};

TEST_P(UnderDosbox, GivesTheTablesBytesAndStatus) {
    const std::string& date = GetParam();
    std::vector<const run_case*> cases;
    for (const run_case* c : run_cases_for(service::dosbox)) {
        if (c->date == date) cases.push_back(c);
    }

    const std::filesystem::path dir = std::filesystem::path(DOS_RUN_DIR) / date;
    // Clears what an earlier run left: copy_file fails when its target exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(COMPLEAN_COM, dir / "COMPLEAN.COM");
    std::vector<dos_run> runs;
    runs.reserve(cases.size());
    for (const run_case* c : cases) runs.push_back({"COMPLEAN.COM", c->input});
    std::vector<dos_outcome> outcomes;
    // A fatal failure inside ends the test here, before outcomes that may be lacking are indexed.
    ASSERT_NO_FATAL_FAILURE(run_in_one_boot(dir, date, runs, outcomes));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k]->where(service::dosbox));
        // Printed as strings, so that a failure shows control bytes such as CR as escapes.
        EXPECT_EQ(testing::PrintToString(outcomes[k].out),
                  testing::PrintToString(cases[k]->output(service::dosbox)));
        EXPECT_EQ(outcomes[k].status, cases[k]->status(service::dosbox));
    }
}

INSTANTIATE_TEST_SUITE_P(ByDate, UnderDosbox, testing::ValuesIn(dates_of_cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // Test names may not hold dashes: 2024-03-01 becomes on_2024_03_01.
                             std::string name = "on_" + info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
// An unreadable table gives no dates and so no tests, which is allowed here because the test below
// then fails with the reason.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UnderDosbox);

TEST(RunCases, TableReadsForDosbox) { EXPECT_EQ(run_cases_error(), ""); }

}  // namespace
