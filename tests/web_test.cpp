// SPDX-License-Identifier: MIT
// The web page in headless Chromium against the native program on a
// pseudo-terminal, for what the page alone has (the table of whole runs is
// run on it by run_cases_web_test.cpp): a paste, a phone's keyboard, the
// widths of its characters, runs after the first and the screen's scroll,
// the same keys on the same date giving the same bytes on the screen, the
// same rows drawn, the same bells and the same exit status. tests/web/play.js drives the page; this side
// types the keys at the native program, asks play.js for the page's side
// and compares. The page is opened from disk and over HTTP on the loopback;
// it may fetch nothing but itself and must throw no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/line_editor.hpp"
#include "tests/process.hpp"
#include "tests/screen.hpp"
#include "tests/web_request.hpp"

namespace {

// Long enough for a loaded machine and a sanitized build; only a failing
// run waits this long.
constexpr int patience_seconds = 60;
constexpr std::size_t screen_rows = 25;

// One key or a piece of text, as the page gets it (a puppeteer action in
// JSON) and as a terminal sends it.
struct typed {
    std::string page;
    std::string terminal;
};

typed text(const std::string& characters) {
    return {"{\"text\":" + json_string(characters) + "}", characters};
}

// Pasted in the page with Ctrl-V; a terminal sends it in one write.
typed paste(const std::string& characters) {
    std::string sent = characters;
    for (char& c : sent) {
        if (c == '\n') c = '\r';
    }
    return {"{\"paste\":" + json_string(characters) + "}", sent};
}

// What xterm sends for each key the cases use.
typed key(const std::string& name) {
    static const std::map<std::string, std::string> sequences = {
        {"Enter", "\r"}, {"Backspace", "\x7f"}, {"ArrowLeft", "\x1b[D"},
    };
    return {"{\"key\":" + json_string(name) + "}", sequences.at(name)};
}

// From a phone's touch keyboard: characters with no key events, its
// Backspace, and a word an input method composes, which comes whole.
typed touch(const std::string& characters) {
    return {"{\"touch\":" + json_string(characters) + "}", characters};
}

typed touch_erase() { return {"{\"touchErase\":true}", "\x7f"}; }

typed compose(const std::string& word) {
    return {"{\"compose\":" + json_string(word) + "}", word};
}

struct web_case {
    std::string name;
    std::string date;
    std::vector<std::vector<typed>> runs;  // each run after the first starts on Enter
    std::string restart = "enter";          // or "button": the page's button starts it
};

std::vector<web_case> cases() {
    return {
        {"wide_and_combining_characters", "2024-03-01",
         {{text("1\xe4\xb8\xad"), key("Backspace"), text("\xe4\xb8\xad" "e\xcc\x81"),
           key("ArrowLeft"), text("\xc3\xa9"), key("Enter")}}},
        {"paste", "2024-03-01", {{paste("15/06/1990"), key("Enter")}}},
        {"paste_keeps_what_the_editor_keeps", "2024-03-01",
         {{paste("1\t5/06/1990 and more than fits"), key("Enter")}}},
        {"paste_with_a_line_end", "2024-03-01", {{paste("15/06/1990\n")}}},
        {"paste_with_a_key_sequence_in_it", "2024-03-01",
         {{paste("15/06/19900\x1b[D"), key("Enter")}}},
        {"paste_of_c1_controls", "2024-03-01",
         {{paste("1\xc2\x85" "2\xc2\x9b" "3"), key("Enter")}}},
        {"touch_keyboard", "2024-03-01",
         {{touch("15/07"), touch_erase(), compose("6/1990"), key("Enter")}}},
        {"second_run_on_enter", "2024-03-01",
         {{text("15/06/1990"), key("Enter")}, {text("1.1"), key("Enter")},
          {text("31/12/2023"), key("Enter")}}},
        {"screen_scrolls_after_its_25th_row", "2024-03-01",
         {{text("1/1/2000"), key("Enter")}, {text("2/2/2000"), key("Enter")},
          {text("3/3/2000"), key("Enter")}, {text("4/4/2000"), key("Enter")},
          {text("5/5/2000"), key("Enter")}, {text("6/6/2000"), key("Enter")},
          {text("7/7/2000"), key("Enter")}, {text("8.8"), key("Enter")}}},
        {"second_run_on_the_button", "2024-12-31",
         {{text("1/1/2000"), key("Enter")}, {text("31/12/1999"), key("Enter")}},
         "button"},
    };
}

// The widths the native program's locale gives the characters above.
std::uint8_t test_width(const std::uint8_t* bytes, std::uint8_t) {
    return is_wide(bytes[0]) ? 2 : bytes[0] == 0xCC ? 0 : 1;
}

// The keys as the terminal gets them, each marked with whether it shows
// anything, from a line editor fed the same bytes: only then does the next
// key wait for it. A lone Esc shows once the editor has waited for more.
std::vector<terminal_key> terminal_keys(const std::vector<typed>& run) {
    std::uint8_t text[16];
    line_editor model(text, 15, test_width);
    std::vector<terminal_key> keys;
    for (const typed& t : run) {
        bool shows = false;
        for (const char c : t.terminal) {
            const key_answer answer = model.feed(static_cast<std::uint8_t>(c));
            shows = shows || answer.echo_size > 0;
        }
        if (model.waiting()) shows = shows || model.no_more_bytes().echo_size > 0;
        keys.push_back({t.terminal, shows || model.finished()});
    }
    return keys;
}

// The line that the keys of run leave, as the editor draws it.
std::string line_as_shown(const std::vector<typed>& run) {
    std::uint8_t text[16];
    line_editor model(text, 15, test_width);
    for (const typed& t : run) {
        for (const char c : t.terminal) (void)model.feed(static_cast<std::uint8_t>(c));
        (void)model.no_more_bytes();
    }
    char drawn[4 * 16];
    return std::string(drawn, model.draw_line(drawn, sizeof drawn));
}

struct seen_run {
    std::string output;
    std::vector<int> statuses;
    int bells = 0;
    std::vector<std::string> rows;
    std::string label;
    std::string typed;
    std::string live;
    std::string access;
};

struct page_report {
    bool skipped = false;
    std::string page_url;
    std::map<std::string, seen_run> runs;
    std::vector<std::string> requests;
    std::vector<std::string> errors;
    std::string narrow;
    std::string log;
};

page_report play_in_browser(const std::vector<web_case>& all, const std::string& origin) {
    const std::string work = std::string(WEB_TEST_DIR) + "/" + origin;
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::ostringstream json;
    json << "{\"chromium\":" << json_string(CHROMIUM)
         << ",\"modules\":" << json_string(NODE_MODULES)
         << ",\"page\":" << json_string(WEB_PAGE) << ",\"origin\":" << json_string(origin)
         << ",\"profile\":" << json_string(work + "/profile") << ",\"cases\":[";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const web_case& c = all[i];
        json << (i > 0 ? "," : "") << "{\"name\":" << json_string(c.name)
             << ",\"date\":" << json_string(c.date) << ",\"restart\":" << json_string(c.restart)
             << ",\"runs\":[";
        for (std::size_t r = 0; r < c.runs.size(); ++r) {
            json << (r > 0 ? "," : "") << "[";
            for (std::size_t k = 0; k < c.runs[r].size(); ++k) {
                json << (k > 0 ? "," : "") << c.runs[r][k].page;
            }
            json << "]";
        }
        json << "]}";
    }
    json << "]}";
    const std::string request_file = work + "/request.json";
    std::ofstream(request_file) << json.str();

    process_options options;
    options.timeout_seconds = 300;
    const process_result r = run_process({NODE, PLAY_SCRIPT, request_file}, options);
    page_report report;
    report.log = r.out + r.err;
    if (r.exit_code == 77) {
        report.skipped = true;
        return report;
    }
    EXPECT_EQ(r.exit_code, 0) << report.log;
    std::istringstream lines(r.out);
    std::string line;
    seen_run* current = nullptr;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        const std::string what = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (what == "page") report.page_url = rest;
        else if (what == "case") current = &report.runs[rest];
        else if (what == "request") report.requests.push_back(rest);
        else if (what == "error") report.errors.push_back(rest);
        else if (what == "narrow") report.narrow = rest;
        else if (current == nullptr) ADD_FAILURE() << "stray line: " << line;
        else if (what == "output") current->output = from_hex(rest);
        else if (what == "status") current->statuses.push_back(std::stoi(rest));
        else if (what == "bells") current->bells = std::stoi(rest);
        else if (what == "row") current->rows.push_back(from_hex(rest));
        else if (what == "label") current->label = from_hex(rest);
        else if (what == "live") current->live = from_hex(rest);
        else if (what == "typed") current->typed = from_hex(rest);
        else if (what == "access") current->access = rest;
    }
    return report;
}

// The native program's side: each run a new process on a new terminal.
seen_run play_natively(const web_case& c) {
    seen_run native;
    for (const std::vector<typed>& run : c.runs) {
        const process_result r =
            run_on_terminal(faked_clock_command(c.date), terminal_keys(run), patience_seconds);
        EXPECT_FALSE(r.timed_out) << c.name << ": " << r.out;
        native.output += r.out;
        native.statuses.push_back(r.signal != 0 ? 128 + r.signal : r.exit_code);
    }
    // The page's screen holds 25 rows, as a DOS screen: past them it
    // scrolls, and the rows above are gone.
    const screen shown = render(native.output);
    const auto written =
        static_cast<std::size_t>(std::count(native.output.begin(), native.output.end(), '\n')) + 1;
    const std::size_t gone = std::min(written > screen_rows ? written - screen_rows : 0,
                                      shown.rows.size());
    native.rows.assign(shown.rows.begin() + static_cast<std::ptrdiff_t>(gone), shown.rows.end());
    native.bells = shown.bells;
    return native;
}

const std::string prompt_text = "Dammi la tua data di nascita (gg/mm/aaaa):";

class WebPage : public testing::TestWithParam<std::string> {};

TEST_P(WebPage, ShowsWhatTheNativeProgramShowsOnATerminal) {
    if (!faked_clock_works()) GTEST_SKIP() << "libfaketime not found";
    if (std::string(NODE).empty()) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(WEB_PAGE)) GTEST_SKIP() << "the page is not built";
    const std::vector<web_case> all = cases();
    const page_report page = play_in_browser(all, GetParam());
    if (page.skipped) GTEST_SKIP() << page.log;
    for (const web_case& c : all) {
        SCOPED_TRACE(c.name);
        const seen_run native = play_natively(c);
        const auto found = page.runs.find(c.name);
        ASSERT_NE(found, page.runs.end()) << page.log;
        const seen_run& shown = found->second;
        EXPECT_EQ(testing::PrintToString(shown.output), testing::PrintToString(native.output));
        EXPECT_EQ(shown.statuses, native.statuses);
        EXPECT_EQ(shown.rows, native.rows);
        EXPECT_EQ(shown.bells, native.bells);
        // What a screen reader reads: the prompt as the input's label, and
        // the last run's answer and status in the live region.
        EXPECT_EQ(shown.label, prompt_text);
        EXPECT_EQ(shown.access, "live-region=polite screen-hidden=true");
        // The input holds the last run's line as the editor shows it.
        EXPECT_EQ(shown.typed, line_as_shown(c.runs.back()));
        const std::string status = "stato di uscita: " + std::to_string(native.statuses.back());
        EXPECT_TRUE(shown.live.ends_with(". " + status)) << shown.live;
        EXPECT_NE(shown.live.find(native.rows.back()), std::string::npos) << shown.live;
    }
    // The page's own file, and nothing else: no font, no icon, no module
    // fetched beside it.
    EXPECT_FALSE(page.requests.empty());
    for (const std::string& url : page.requests) {
        EXPECT_EQ(url, page.page_url);
    }
    EXPECT_TRUE(page.errors.empty()) << testing::PrintToString(page.errors);
    // On a phone: nothing wider than the screen, text of 12 pixels or more,
    // and an input of 16 or more, which keeps the phone from zooming in.
    int width = 0;
    double text_size = 0;
    double input_size = 0;
    std::istringstream(page.narrow) >> width >> text_size >> input_size;
    EXPECT_GT(width, 0) << page.log;
    EXPECT_LE(width, 360);
    EXPECT_GE(text_size, 12);
    EXPECT_GE(input_size, 16);
}

INSTANTIATE_TEST_SUITE_P(FromDiskAndOverHttp, WebPage, testing::Values("file", "http"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
