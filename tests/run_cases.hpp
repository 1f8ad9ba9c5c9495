// SPDX-License-Identifier: MIT
// The reader of tests/run_cases.txt, the one table of whole runs that every
// target's runner takes its cases from. The file's header states the
// format; this side turns a case into what one service is given and what it
// must write, so that each runner only gives and compares.
#pragma once

#include <istream>
#include <string>
#include <vector>

// The ways a run is given its line, as the table names them.
enum class service : unsigned {
    test_double,  // "double": in-process, against the test double
    pipe,
    wine_pipe,
    terminal,
    console,
    page,
    dosbox,
    dosbox_x,
};
inline constexpr unsigned service_count = 8;

const char* service_name(service s);

struct run_case {
    std::string file;  // the table it comes from
    int line = 0;      // the line of its "case" there
    std::string name;
    std::string date;  // YYYY-MM-DD
    std::string input; // piped as it is, or typed key by key
    std::string kept;  // the line the test double is given
    unsigned services = 0;  // a bit per service

    // Per service: the echo, what follows it, the status.
    struct expectation {
        std::string echo;
        std::string says;
        int status = -1;
    };
    expectation expected[service_count];

    bool is_for(service s) const { return (services >> static_cast<unsigned>(s) & 1U) != 0; }
    // Every byte the service must write, and the status it must end with.
    std::string output(service s) const;
    int status(service s) const { return expected[static_cast<unsigned>(s)].status; }
    // "FILE:66 (pipe) its name", for a failure's message.
    std::string where(service s) const;
};

// The input as keys for a typed service: a byte, a UTF-8 character, or an
// escape sequence (ESC [ up to its final byte, ESC O and one byte) each.
std::vector<std::string> typed_keys(const std::string& input);

// Every case of the file, in order. A case that breaks the format, or a
// rule of one of its services (a DOS line without its CR, a typed line
// with no Enter), throws std::runtime_error naming the file and the line.
std::vector<run_case> read_run_cases(const std::string& path);
// The same, from a stream; path names it in the cases and the errors.
std::vector<run_case> run_cases_of(std::istream& in, const std::string& path);

// The cases for s of the table the build names (RUN_CASES_FILE), as it was
// when the tests were built (so that the tests listed are those run), read
// once; none when it cannot be read, and then run_cases_error() says why.
std::vector<const run_case*> run_cases_for(service s);
std::string run_cases_error();
