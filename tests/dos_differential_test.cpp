// SPDX-License-Identifier: MIT
// COMPLEAN.COM under DOSBox against the native program: for every line and
// date of one table, the same bytes on standard output and the same exit
// status. DOSBox starts once per date and runs all of that date's lines
// from a batch file, each redirected from and to files of its own, with the
// status caught by an errorlevel ladder, the only way DOS shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos_cases.hpp"
#include "tests/dosbox.hpp"
#include "tests/files.hpp"
#include "tests/process.hpp"

namespace {

std::vector<std::string> dates_of_cases() {
    std::vector<std::string> dates;
    for (const dos_case& c : dos_cases) {
        if (std::find(dates.begin(), dates.end(), c.today) == dates.end()) {
            dates.emplace_back(c.today);
        }
    }
    return dates;
}

class DosAgainstNative : public testing::TestWithParam<std::string> {};

TEST_P(DosAgainstNative, SameBytesAndExitStatus) {
    const std::string& date = GetParam();
    std::vector<const dos_case*> cases;
    for (const dos_case& c : dos_cases) {
        if (date == c.today) {
            cases.push_back(&c);
        }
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
        ASSERT_LE(cases[k]->line.size(), 15U) << cases[k]->line;
        write_file(dir / ("I" + n + ".TXT"), cases[k]->line + "\r");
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
        const std::string& line = cases[k]->line;
        SCOPED_TRACE(date + " \"" + line + "\"");
        process_options options;
        options.input = line + "\r";
        const process_result native = run_process(faked_clock_command(date), options);
        const std::string n = std::to_string(k);
        EXPECT_EQ(read_file(dir / ("O" + n + ".TXT")), native.out);
        EXPECT_EQ(parse_status(read_file(dir / ("S" + n + ".TXT"))), native.exit_code);
    }
}

INSTANTIATE_TEST_SUITE_P(ByDate, DosAgainstNative, testing::ValuesIn(dates_of_cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = "on_" + info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
