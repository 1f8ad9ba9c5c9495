// SPDX-License-Identifier: MIT
// The table of whole runs against COMPLEAN.COM under DOSBox: for every DOS
// case, the table's bytes on standard output and its status. DOSBox starts
// once per date and runs all of that date's cases from a batch file, each
// redirected from and to files of its own, with the status caught by an
// errorlevel ladder, the only way DOS shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/dosbox.hpp"
#include "tests/files.hpp"
#include "tests/process.hpp"
#include "tests/run_cases.hpp"

namespace {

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
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(COMPLEAN_COM, dir / "COMPLEAN.COM");
    write_file(dir / "dosbox.conf", dosbox_conf);
    write_file(dir / "LADDER.BAT", ladder_bat());
    std::string run = "@echo off\r\n";
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string n = std::to_string(k);
        write_file(dir / ("I" + n + ".TXT"), cases[k]->input);
        run += "COMPLEAN.COM < I" + n + ".TXT > O" + n + ".TXT\r\n";
        run += "call LADDER.BAT\r\n";
        run += "echo %S%>S" + n + ".TXT\r\n";
    }
    // The marker tells a batch that ran to its end from one cut short.
    run += "echo end>END.TXT\r\nexit\r\n";
    write_file(dir / "RUN.BAT", run);

    process_options deadline;
    deadline.timeout_seconds = dosbox_deadline_seconds;
    const process_result dosbox = run_process(dosbox_command(dir.string(), date, "RUN.BAT"), deadline);
    ASSERT_NE(dosbox.exit_code, 127) << "dosbox or libfaketime is not installed (make deps)";
    ASSERT_FALSE(dosbox.timed_out) << "DOSBox did not finish within " << dosbox_deadline_seconds
                                   << " s\n"
                                   << dosbox.out << dosbox.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "END.TXT"))
        << "the batch did not run to its end\n" << dosbox.out << dosbox.err;

    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k]->where(service::dosbox));
        const std::string n = std::to_string(k);
        EXPECT_EQ(testing::PrintToString(read_file(dir / ("O" + n + ".TXT"))),
                  testing::PrintToString(cases[k]->output(service::dosbox)));
        EXPECT_EQ(parse_status(read_file(dir / ("S" + n + ".TXT"))),
                  cases[k]->status(service::dosbox));
    }
}

INSTANTIATE_TEST_SUITE_P(ByDate, UnderDosbox, testing::ValuesIn(dates_of_cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = "on_" + info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UnderDosbox);

TEST(RunCases, TableReadsForDosbox) { EXPECT_EQ(run_cases_error(), ""); }

}  // namespace
