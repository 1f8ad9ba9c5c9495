// SPDX-License-Identifier: MIT
// The Linux program on a clock it cannot read or hold: the call fails, the
// count of seconds is past what localtime_r gives a year for, or the year
// does not fit the date record (0 to 65535). Each ends the run with the
// cause on standard error and status 71 after the dialogue so far, never
// with an answer; the years at the record's two ends are still answered.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/process.hpp"

namespace {

const std::string head = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";
const std::string clock_error = "compleanno: impossibile leggere la data dall'orologio di sistema: ";

process_result run_on_clock(const std::string& clock, const std::string& line) {
    const std::string library = SET_CLOCK_LIBRARY;
    const std::size_t slash = library.rfind('/');
    process_options options;
    options.input = line + "\r";
    options.timeout_seconds = 60;
    // The loader splits LD_PRELOAD at blanks: the library goes by its name,
    // its directory (a build tree's, maybe with a blank) in the search path.
    return run_process({"env", "TZ=UTC", "COMPLEANNO_CLOCK=" + clock,
                        "LD_LIBRARY_PATH=" + library.substr(0, slash),
                        "LD_PRELOAD=" + library.substr(slash + 1), COMPLEANNO_BINARY},
                       options);
}

TEST(ClockFaults, EndTheRunWithTheClocksError) {
    const struct {
        const char* name;
        std::string clock;
        int error;
    } faults[] = {
        {"the call fails", "fail", EPERM},
        {"no year for the count", "4611686018427387904", EOVERFLOW},
        {"65536-01-01 12:00 UTC", "2005949188800", EOVERFLOW},
        {"-0001-12-31 12:00 UTC", "-62167262400", EOVERFLOW},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        const process_result r = run_on_clock(fault.clock, "15/06/1990");
        EXPECT_EQ(testing::PrintToString(r.out), testing::PrintToString(head + "15/06/1990\r\r\n"));
        EXPECT_EQ(r.err, clock_error + c_library_cause(fault.error) + "\n");
        EXPECT_EQ(r.exit_code, 71);
    }
}

TEST(ClockFaults, TheRecordsEndYearsAreAnswered) {
    const struct {
        const char* name;
        std::string clock;
        std::string line;
        std::string says;
        int status;
    } ends[] = {
        {"65535-12-31 12:00 UTC", "2005949102400", "1/1/65535",
         "\r\nIl tuo prossimo compleanno (1 anni) e' tra 1 giorni: auguri!\r\n", 1},
        {"0000-01-01 12:00 UTC", "-62167176000", "1/1/0",
         "\r\nIl tuo prossimo compleanno (0 anni) e' tra 0 giorni: auguri!\r\n", 0},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        const process_result r = run_on_clock(end.clock, end.line);
        EXPECT_EQ(testing::PrintToString(r.out),
                  testing::PrintToString(head + end.line + "\r\r\n" + end.says));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, end.status);
    }
}

}  // namespace
