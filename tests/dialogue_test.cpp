// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "dialogue/dialogue.hpp"
#include "tests/fake_services.hpp"

namespace {

const std::string head = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";
constexpr system_date march_first_2024{2024, 3, 1};

struct run_case {
    const char* name;
    std::string typed;
    system_date date;
    std::string output;  // the whole output, echo included
    int exit_status;
    std::string calls;
};

// One run of each way a run ends, for the order of the service calls; the
// bytes and statuses of every case are in the table of whole runs
// (run_cases_test.cpp).
const run_case run_cases[] = {
    {"answer", "15/06/1990", march_first_2024,
     head + "15/06/1990\r\r\n\r\nIl tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri!\r\n",
     106, "DDIDSDDDDDDDT"},
    {"format error", "15.06.1990", march_first_2024,
     head + "15.06.1990\r\r\nErrore di formato: i separatori ammessi sono /*() x=:-", 46, "DDIDDDT"},
    {"no month", "1990", march_first_2024,
     head + "1990\r\r\nErrore: il mese deve essere compreso tra 1 e 12", 255, "DDIDDT"},
    {"future year", "1/1/2025", march_first_2024,
     head + "1/1/2025\r\r\nErrore: l'anno di nascita e' nel futuro", 255, "DDIDSDT"},
};

TEST(Dialogue, ServicesCalledInOrder) {
    for (const run_case& c : run_cases) {
        SCOPED_TRACE(c.name);
        const scripted_run run = run_scripted(c.typed, c.date);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.capacity_given, 16U);
    }
}

TEST(Dialogue, DollarEndsTheEnteredText) {
    const scripted_run empty = run_scripted("", march_first_2024);
    EXPECT_EQ(empty.line.count, 0);
    EXPECT_EQ(empty.line.text[0], '$');

    const scripted_run full = run_scripted("123456789012345", march_first_2024);
    EXPECT_EQ(full.line.count, 15);
    EXPECT_EQ(full.line.text[15], '$');
}

TEST(Dialogue, CountBeyondCapacityIsHeldToFifteen) {
    // A service that claims 16 (or 255) characters must not make the
    // program write its '$' or read outside the text area.
    for (int claimed : {16, 17, 255}) {
        SCOPED_TRACE(claimed);
        const scripted_run run = run_scripted("1/1/1990", march_first_2024, claimed);
        EXPECT_EQ(run.line.count, 15);
        EXPECT_EQ(run.line.text[15], '$');
        // The carriage return the service wrote after the eight typed
        // characters is then taken as one of them, and refused.
        EXPECT_EQ(run.exit_status, 13);
    }
}

TEST(Dialogue, EachRunStartsFromInitialValues) {
    // A month left from an earlier run must not make a line without one
    // pass.
    run_scripted("15/06/1990", march_first_2024);
    const scripted_run run = run_scripted("1990", march_first_2024);
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.calls, "DDIDDT");
}

}  // namespace
