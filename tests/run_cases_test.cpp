// SPDX-License-Identifier: MIT
// The table of whole runs in-process against the test double, and the
// table's reader itself: what it composes for each service, and each fault
// of a table that it must name by its line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "dialogue/dialogue.hpp"
#include "tests/fake_services.hpp"
#include "tests/run_cases.hpp"

namespace {

// Each case in turn: in-process, a run costs less than starting a test.
TEST(RunCases, AgainstTheTestDouble) {
    // A table with a fault ends the test here, before the loop below takes any case from it.
    ASSERT_EQ(run_cases_error(), "");
    for (const run_case* c : run_cases_for(service::test_double)) {
        SCOPED_TRACE(c->where(service::test_double));
        // The date has fixed columns, YYYY-MM-DD, so the fields start at 0, 5 and 8: "2024-03-01"
        // gives 2024, 3 and 1. std::stoi reads in base ten, so a leading zero, as in "08", is
        // harmless. The casts narrow without loss, since the reader refuses years outside 1980 to
        // 9999.
        const system_date today{static_cast<std::uint16_t>(std::stoi(c->date.substr(0, 4))),
                                static_cast<std::uint8_t>(std::stoi(c->date.substr(5, 2))),
                                static_cast<std::uint8_t>(std::stoi(c->date.substr(8, 2)))};
        // The double is handed the kept line, not the raw input: erased keys and those past the
        // fifteenth are already gone, so these runs check the dialogue and not the line editing.
        const scripted_run run = run_scripted(c->kept, today);
        // PrintToString changes nothing in what counts as equal, but a failure then shows CR, BS
        // and BEL as escapes instead of sending them to the screen.
        EXPECT_EQ(testing::PrintToString(run.output),
                  testing::PrintToString(c->output(service::test_double)));
        EXPECT_EQ(run.exit_status, c->status(service::test_double));
    }
}

TEST(RunCases, TableReads) {
    EXPECT_EQ(run_cases_error(), "");
    // Every service has cases, the double most of all.
    for (unsigned s = 0; s < service_count; ++s) {
        // An empty list would let a service's run test pass without running anything, as its loop
        // would have no case to check. The cast needs the services to be numbered from 0 to
        // service_count - 1 without gaps.
        EXPECT_FALSE(run_cases_for(static_cast<service>(s)).empty()) << service_name(static_cast<service>(s));
    }
}

// A table of the test's own, in a file.
class table_file {
public:
    // The process id keeps test processes running side by side off each other's file. Within one
    // process the path is the same for each object, so only one may be alive at a time: a second
    // would overwrite the first one's table, and whichever went first would remove the file of
    // both.
    explicit table_file(const std::string& text)
        : path_(std::filesystem::temp_directory_path() /
                ("compleanno run cases " + std::to_string(getpid()) + ".txt")) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before a reader opens it.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~table_file() { std::filesystem::remove(path_); }
    // A copy would hold the same path, and its destructor would remove the file while the original
    // still needed it.
    table_file(const table_file&) = delete;
    table_file& operator=(const table_file&) = delete;
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// What each expected output below starts with. The line as the service shows it comes next, then
// CR CR LF, then what the case says.
const std::string head = "\r\nDammi la tua data di nascita (gg/mm/aaaa): ";
// The last two lines of a block, shared by many cases. The doubled backslashes put the escapes
// into the table as text, so the reader has to decode them; a single one would put a bare CR and
// LF inside the quotes.
const std::string says = "says   \"\\r\\nok\\r\\n\"\nstatus 7\n";

TEST(RunCasesReader, ComposesEachServicesOutput) {
    const table_file file(
        "# a comment\n"
        "\n"
        "case   plain\n"
        "date   2024-03-01\n"
        "for    all\n"
        "input  \"15/06/1990\\r\"\n" + says +
        "\n"
        "case   past the fifteenth, no BS\n"
        "date   1980-01-01\n"
        "for    piped double\n"
        "input  \"0123456789abcdefg\\n\"\n"
        "says   \"x\"\n"
        "status 0\n"
        "\n"
        "case   BS, escapes, an override\n"
        "date   2099-12-31\n"
        "for    all -console -dosbox-x\n"
        "input  \"1\\x7f\\b\\t\\a\\\\\\\"\\0\\xAb\\r\"\n"
        "kept   \"1\\x7f\"\n"
        "echo   \"E\"\n"
        "shown  \"S\"\n"
        "says   \"no line end\"\n"
        "says.dosbox \"own\"\n"
        "status 255\n"
        "status.page 3\n");
    const std::vector<run_case> cases = read_run_cases(file.path());
    // The references below index the vector without a check, so a wrong count has to end the test
    // here.
    ASSERT_EQ(cases.size(), 3U);

    const run_case& plain = cases[0];
    EXPECT_EQ(plain.line, 3);
    EXPECT_EQ(plain.name, "plain");
    EXPECT_EQ(plain.date, "2024-03-01");
    // The CR that ends the input is not part of the kept line.
    EXPECT_EQ(plain.kept, "15/06/1990");
    const std::string answered = head + "15/06/1990\r\r\n\r\nok\r\n";
    // With plain input the kept line, the echo and what a keyboard shows are the same text, so one
    // expected string serves each service.
    for (unsigned s = 0; s < service_count; ++s) {
        const auto svc = static_cast<service>(s);
        EXPECT_TRUE(plain.is_for(svc)) << service_name(svc);
        EXPECT_EQ(plain.output(svc), answered) << service_name(svc);
        EXPECT_EQ(plain.status(svc), 7) << service_name(svc);
    }

    const run_case& long_line = cases[1];
    EXPECT_EQ(long_line.line, 10);
    // The input has 17 characters before its LF, 0 to 9 and a to g; the first 15 are kept, and f
    // and g are dropped.
    EXPECT_EQ(long_line.kept, "0123456789abcde");
    // The services are a set of bits, one for each service's number. "piped double", a group and a
    // single service, must come to exactly bits 0, 1 and 2.
    EXPECT_EQ(long_line.services, 1U << 0 | 1U << 1 | 1U << 2);
    EXPECT_EQ(long_line.output(service::pipe), head + "0123456789abcde\r\r\nx");
    EXPECT_EQ(long_line.output(service::test_double), head + "0123456789abcde\r\r\nx");
    EXPECT_EQ(long_line.status(service::wine_pipe), 0);

    const run_case& edited = cases[2];
    // The length is given because the string holds a NUL, where the constructor without a length
    // would stop, after 7 of the 10 bytes. Hex digits are read in either case: \xAb gives the byte
    // AB.
    EXPECT_EQ(edited.input, std::string("1\x7f\b\t\a\\\"\0\xab\r", 10));
    // A name with a minus is taken out of what the group before it put in: all, less console and
    // dosbox-x.
    EXPECT_FALSE(edited.is_for(service::console));
    EXPECT_FALSE(edited.is_for(service::dosbox_x));
    EXPECT_TRUE(edited.is_for(service::dosbox));
    // The double shows the kept line; a piped or DOS service the echo; a
    // typed one what the editor shows, its rejection's line ended where the
    // output is a terminal's.
    EXPECT_EQ(edited.output(service::test_double), head + "1\x7f\r\r\nno line end");
    EXPECT_EQ(edited.output(service::pipe), head + "E\r\r\nno line end");
    // says.dosbox replaces the text for this one service; the echo before it is still the common
    // one.
    EXPECT_EQ(edited.output(service::dosbox), head + "E\r\r\nown");
    // The CR LF at the end is not in the table: the reader adds it for a terminal and the page
    // when the text lacks it. The plain case above, whose text ends its own line, gets no second
    // one.
    EXPECT_EQ(edited.output(service::terminal), head + "S\r\r\nno line end\r\n");
    EXPECT_EQ(edited.output(service::page), head + "S\r\r\nno line end\r\n");
    EXPECT_EQ(edited.status(service::terminal), 255);
    // status.page overrides the status for the page alone; the terminal keeps 255, the highest a
    // status may be.
    EXPECT_EQ(edited.status(service::page), 3);
    EXPECT_EQ(edited.where(service::page),
              file.path() + ":17 (page) BS, escapes, an override");
}

TEST(RunCasesReader, KeysAreBytesCharactersAndSequences) {
    // The literals are split after \x1b because a hex escape takes in every hex digit that
    // follows, and the b would become part of it. ESC before anything but [ or O is a key of its
    // own, and so is the lead byte C3 when no continuation byte follows.
    EXPECT_EQ(typed_keys("a\x1b[D\x1b[15~\x1bOP\x1b" "b\xc3\xa9\xe4\xb8\xad\xf0\x90\x8d\x88\xc3" "z\r"),
              (std::vector<std::string>{"a", "\x1b[D", "\x1b[15~", "\x1bOP", "\x1b", "b",
                                        "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x90\x8d\x88", "\xc3",
                                        "z", "\r"}));
    // The final bytes of a sequence run from @ to ~; C0, C1 and F5 start no
    // UTF-8 character.
    EXPECT_EQ(typed_keys("\x1b[@x\x1b[1;5~"), (std::vector<std::string>{"\x1b[@", "x", "\x1b[1;5~"}));
    // Lead bytes of UTF-8 run from C2 to F4: C0 and C1 could only start overlong forms, and F5 a
    // code past U+10FFFF. Their continuation bytes are therefore left as single keys too.
    EXPECT_EQ(typed_keys("\xc0\x80\xc1\xbf\xf5\x80"),
              (std::vector<std::string>{"\xc0", "\x80", "\xc1", "\xbf", "\xf5", "\x80"}));
    // Cut short at the end: what there is, byte by byte or as one piece.
    EXPECT_EQ(typed_keys("\x1b[1"), (std::vector<std::string>{"\x1b[1"}));
    // ESC O makes a sequence only together with a third byte, so here it falls into two keys,
    // while the unfinished ESC [ above stays in one piece.
    EXPECT_EQ(typed_keys("\x1bO"), (std::vector<std::string>{"\x1b", "O"}));
    EXPECT_EQ(typed_keys("\xe4\xb8"), (std::vector<std::string>{"\xe4", "\xb8"}));
}

// A block of one case for the services in for_line, input as given.
std::string one_case(const std::string& for_line, const std::string& input,
                     const std::string& more = "") {
    // The lines are fixed, and the faults below count on it: case is 1, date 2, for 3, input 4,
    // and more starts at 5. The input comes with its own quotes, so that a test can leave them out
    // or break them; more has to end with a newline, or says would run on from it.
    return "case   c\ndate   2024-03-01\nfor    " + for_line + "\ninput  " + input + "\n" + more +
           says;
}

TEST(RunCasesReader, NamesTheLineOfEachFault) {
    const struct {
        std::string text;
        std::string error;  // after the file's name
    } faults[] = {
        {"date   2024-03-01\n", ":1: a case begins with \"case\""},
        {"case   c\nbogus  1\n", ":2: no such key: bogus"},
        {"case   c\nsays.piped \"x\"\n", ":2: no such key: says.piped"},
        {"case   c\nkept.pipe \"x\"\n", ":2: no such key: kept.pipe"},
        {"case   c\ndate   2024-03-01\ndate   2024-03-02\n", ":3: date given twice"},
        {"case   c\ndate   2024-03-01\nfor    all\ninput  \"1\\r\"\nstatus 1\n",
         ":1: the case has no says"},
        {"case   c\nfor    all\ninput  \"1\\r\"\n" + says, ":1: the case has no date"},
        {"case   c\ndate   1979-12-31\nfor    all\ninput  \"1\\r\"\n" + says,
         ":2: date: YYYY-MM-DD, 1980 to 9999"},
        {"case   c\ndate   2100-01-01\nfor    all\ninput  \"1\\r\"\n" + says,
         ":2: date: after 2099 only for double, pipe and terminal"},
        {"case   c\ndate   9999-12-31\nfor    double pipe terminal wine-pipe\ninput  \"1\\r\"\n" + says,
         ":2: date: after 2099 only for double, pipe and terminal"},
        {"case   c\ndate   2024-13-01\nfor    all\ninput  \"1\\r\"\n" + says,
         ":2: date: YYYY-MM-DD, 1980 to 9999"},
        {"case   c\ndate   2024-01-32\nfor    all\ninput  \"1\\r\"\n" + says,
         ":2: date: YYYY-MM-DD, 1980 to 9999"},
        {"case   c\ndate   2024-01-00\nfor    all\ninput  \"1\\r\"\n" + says,
         ":2: date: YYYY-MM-DD, 1980 to 9999"},
        {"case   c\ndate   2024-3-01\nfor    all\ninput  \"1\\r\"\n" + says,
         ":2: date: YYYY-MM-DD, 1980 to 9999"},
        {one_case("pipes", "\"1\\r\""), ":3: for: no service or group pipes"},
        {one_case("pipe -pipe", "\"1\\r\""), ":3: for: no service left"},
        {one_case("pipe", "1"), ":4: input: not a quoted string with C's escapes"},
        {one_case("pipe", "\"1\\x4\""), ":4: input: not a quoted string with C's escapes"},
        {one_case("pipe", "\"1\\q\""), ":4: input: not a quoted string with C's escapes"},
        {one_case("pipe", "\"1\"2\""), ":4: input: not a quoted string with C's escapes"},
        {one_case("pipe", "\"1\\\""), ":4: input: not a quoted string with C's escapes"},
        {one_case("pipe", "\"1\\r\"", "status 256\n"), ":7: status given twice"},
        {"case   c\ndate   2024-03-01\nfor    pipe\ninput  \"1\"\nsays   \"\"\nstatus 256\n",
         ":6: status: a status is 0 to 255"},
        {"case   c\ndate   2024-03-01\nfor    pipe\ninput  \"1\"\nsays   \"\"\nstatus -1\n",
         ":6: status: a status is 0 to 255"},
        {one_case("pipe", "\"1\\r\"", "kept   \"0123456789abcdef\"\n"), ":5: kept: at most 15 bytes"},
        // The DOS services: one CR, last, after at most 15 bytes.
        {one_case("dosbox", "\"1\\n\""), ":4: dosbox: a DOS line ends with one CR"},
        {one_case("dosbox-x", "\"1\""), ":4: dosbox-x: a DOS line ends with one CR"},
        {one_case("dos", "\"1\\r\\n\""), ":4: dosbox: a DOS line ends with one CR"},
        {one_case("dosbox", "\"1\\r2\\r\""), ":4: dosbox: a DOS line ends with one CR"},
        {one_case("dosbox", "\"0123456789abcdef\\r\""), ":4: dosbox: a DOS line holds at most 15"},
        // Typed: Enter or Ctrl-D last, and only there; Ctrl-J on a terminal.
        {one_case("page", "\"1\""), ":4: page: a line typed on the page ends with Enter or Ctrl-D"},
        {one_case("console", "\"1\\n\""), ":4: console: a line typed on the console ends"},
        {one_case("terminal", "\"1\\x04\\r\""), ":4: terminal: a key ends the line before its last"},
        {one_case("page", "\"1\\n2\\r\""), ":4: page: a key ends the line before its last"},
        {one_case("terminal", "\"1\\x03\\r\""), ":4: terminal: the terminal takes this key"},
        {one_case("terminal", "\"1\\x1a\\r\""), ":4: terminal: the terminal takes this key"},
        {one_case("console", "\"1\\x1b\\r\""), ":4: console: no such key on the console"},
        {one_case("console", "\"1\\xc3\\xa9\\r\""), ":4: console: a key of the console's code page"},
        {one_case("console", "\"1\\x80\\r\""), ":4: console: a key of the console's code page"},
        // A default that the input does not make plain must be written out.
        {one_case("double", "\"1\\t\\r\""), ":1: double: the case needs its kept line"},
        {one_case("double", "\"1\\x7f\\r\""), ":1: double: the case needs its kept line"},
        {one_case("pipe", "\"1\\b2\\r\"", "kept   \"2\"\n"), ":1: pipe: the case needs echo"},
        {one_case("terminal", "\"1\\b2\\r\"", "kept   \"2\"\n"), ":1: terminal: the case needs shown"},
        {one_case("page", "\"0123456789abcdef\\r\""), ":1: page: the case needs shown"},
        {"", ": no case"},
        {"# only a comment\n\n", ": no case"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.text);
        // Made anew for each fault and removed at the end of the pass, so the next table can use
        // the same path.
        const table_file file(fault.text);
        try {
            read_run_cases(file.path());
            // Reached only when the read throws nothing; without it, a fault the reader let
            // through would pass unnoticed.
            ADD_FAILURE() << "read without a fault";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // Only the start of the message is compared, as some of the texts above stop before
            // the message does. A message shorter than expected is no trouble for substr: it comes
            // back whole and fails the comparison.
            EXPECT_EQ(message.substr(0, file.path().size() + fault.error.size()),
                      file.path() + fault.error);
        }
    }
    EXPECT_THROW(read_run_cases("/nonexistent/run cases.txt"), std::runtime_error);
}

// The Linux program's clock goes on past the DOS clock's 2099.
TEST(RunCasesReader, LinuxCasesGoOnPast2099) {
    // The last date allowed and the first one past 2099, both for services that may go there. The
    // same 9999-12-31 with wine-pipe added is among the faults above.
    const table_file file("case   c\ndate   9999-12-31\nfor    double pipe terminal\ninput  \"1\\r\"\n" +
                          says + "\ncase   d\ndate   2100-01-01\nfor    pipe\ninput  \"1\\r\"\n" + says);
    const std::vector<run_case> cases = read_run_cases(file.path());
    ASSERT_EQ(cases.size(), 2U);
    EXPECT_EQ(cases[0].date, "9999-12-31");
    EXPECT_TRUE(cases[0].is_for(service::terminal));
    // The page was not asked for, and could not have been: its dates end with 2099.
    EXPECT_FALSE(cases[0].is_for(service::page));
    EXPECT_EQ(cases[1].date, "2100-01-01");
}

TEST(RunCasesReader, DefaultsOnlyWhereTheInputIsPlain) {
    // Printable and past 15 with no BS: kept and echo are the first 15; a
    // keyboard would ring bells, so shown must be written, and here is.
    const table_file file(one_case("piped double terminal", "\"0123456789abcdefg\\r\"",
                                   "shown  \"0123456789abcde\\a\\a\"\n") +
                          "\n" + one_case("double pipe terminal", "\"1/1/1990\\b\\n\"",
                                          "kept   \"1/1/199\"\necho   \"e\"\nshown  \"s\"\n"));
    const std::vector<run_case> cases = read_run_cases(file.path());
    ASSERT_EQ(cases.size(), 2U);
    // No echo is written for this case, so the pipe gets the default, the first 15 of the 17
    // characters.
    EXPECT_EQ(cases[0].output(service::pipe), head + "0123456789abcde\r\r\n\r\nok\r\n");
    // The two bells stand for f and g, the keys past the fifteenth.
    EXPECT_EQ(cases[0].output(service::terminal), head + "0123456789abcde\a\a\r\r\n\r\nok\r\n");
    // The BS takes back the last of eight characters: 1/1/1990 becomes 1/1/199.
    EXPECT_EQ(cases[1].kept, "1/1/199");
    EXPECT_EQ(cases[1].output(service::test_double), head + "1/1/199\r\r\n\r\nok\r\n");
    // The written echo "e" and shown "s" are nothing the input would give, so these outputs prove
    // that a written value is used as it stands, and which service takes which.
    EXPECT_EQ(cases[1].output(service::pipe), head + "e\r\r\n\r\nok\r\n");
    EXPECT_EQ(cases[1].output(service::terminal), head + "s\r\r\n\r\nok\r\n");
}

}  // namespace
