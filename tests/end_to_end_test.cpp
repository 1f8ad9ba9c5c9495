// The real binary, with its standard input piped and its clock faked.
#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace {

const std::string head = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";

struct e2e_case {
    const char* today;  // YYYY-MM-DD
    std::string input;  // as piped
    std::string out;
    int exit_code;
};

const e2e_case e2e_cases[] = {
    {"2024-03-01", "15/06/1990\n",
     head + "15/06/1990\r\r\n\r\nIl tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri!\r\n", 106},
    {"2024-07-01", "15/06/1990\r\n",
     head + "15/06/1990\r\r\n\r\nIl tuo prossimo compleanno (35 anni) e' tra 349 giorni: auguri!\r\n", 93},
    {"2024-03-01", "29 2 2000",  // no line end at all
     head + "29 2 2000\r\r\n\r\nIl tuo prossimo compleanno (25 anni) e' tra 365 giorni: auguri!\r\n", 109},
    {"2023-03-01", "29-02-2000\nsecond line\n",
     head + "29-02-2000\r\r\n\r\nIl tuo prossimo compleanno (23 anni) e' tra 0 giorni: auguri!\r\n", 0},
    {"2024-03-01", "1a/02/1990\n",
     head + "1a/02/1990\r\r\nErrore di formato: i separatori ammessi sono /*() x=:-", 97},
    {"2024-03-01", "\n", head + "\r\r\nErrore di formato: i separatori ammessi sono /*() x=:-", 36},
    {"2024-03-01", "", head + "\r\r\nErrore di formato: i separatori ammessi sono /*() x=:-", 36},
    {"2024-03-01", "1990\n", head + "1990\r\r\nErrore: il mese deve essere compreso tra 1 e 12", 255},
    {"2024-03-01", "1/1/2025\n", head + "1/1/2025\r\r\nErrore: l'anno di nascita e' nel futuro", 255},
    // Past 15 characters the rest of the line is dropped unseen.
    {"2024-03-01", "01/01/1990 is my birthday\n",
     head + "01/01/1990 is m\r\r\nErrore di formato: i separatori ammessi sono /*() x=:-", 105},
    {"2024-03-01", "01/01/1990     .....\n",
     head + "01/01/1990     \r\r\n\r\nIl tuo prossimo compleanno (35 anni) e' tra 306 giorni: auguri!\r\n", 50},
    {"2024-03-01", std::string("1\0/1/1990\n", 10),
     head + std::string("1\0/1/1990\r\r\n", 12) + "Errore di formato: i separatori ammessi sono /*() x=:-", 0},
};

TEST(EndToEnd, PipedRunsUnderAFakedClock) {
    for (const e2e_case& c : e2e_cases) {
        SCOPED_TRACE(std::string(c.today) + " " + c.input);
        process_options options;
        options.input = c.input;
        const process_result r = run_process(faked_clock_command(c.today), options);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
