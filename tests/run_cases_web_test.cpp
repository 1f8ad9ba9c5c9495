// SPDX-License-Identifier: MIT
// The table of whole runs against the web page in headless Chromium and in
// Firefox ESR (over WebDriver BiDi): tests/web/play.js types each case's
// keys on the page, its date faked, and reports what the page wrote and its
// status, which must be the table's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/process.hpp"
#include "tests/run_cases.hpp"
#include "tests/web_request.hpp"

namespace {

// A key as play.js presses it, in JSON; empty when the page cannot be
// given it (a byte that is no UTF-8 character, a key the browser keeps).
std::string page_action(const std::string& key) {
    static const std::map<std::string, std::string> named = {
        {"\r", "Enter"},          {"\b", "Backspace"},       {"\x7f", "Backspace"},
        {"\x1b", "Escape"},       {"\x1b[D", "ArrowLeft"},   {"\x1b[C", "ArrowRight"},
        {"\x1b[A", "ArrowUp"},    {"\x1b[B", "ArrowDown"},   {"\x1b[H", "Home"},
        {"\x1b[F", "End"},        {"\x1b[2~", "Insert"},     {"\x1b[3~", "Delete"},
        {"\x1b[5~", "PageUp"},    {"\x1b[6~", "PageDown"},   {"\x1bOP", "F1"},
        {"\x1b[15~", "F5"},       {"\x1b[24~", "F12"},
    };
    if (const auto found = named.find(key); found != named.end()) {
        return "{\"key\":\"" + found->second + "\"}";
    }
    const auto first = static_cast<unsigned char>(key[0]);
    // Ctrl and a letter, but for those the browser or the page keeps: copy,
    // paste and cut; a new window, tab or closing one; the terminal's own
    // keys, which the page leaves alone; Tab, LF and Enter.
    if (key.size() == 1 && first >= 1 && first <= 26 &&
        std::string("\x03\x09\x0a\x0d\x0e\x11\x13\x14\x16\x17\x18\x1a").find(key[0]) ==
            std::string::npos) {
        return "{\"ctrl\":\"Key" + std::string(1, static_cast<char>('A' + first - 1)) + "\"}";
    }
    // Printable ASCII, or a whole UTF-8 character (typed_keys keeps one
    // together, and leaves a broken one as single bytes from 0x80 up).
    if ((first >= 0x20 && first < 0x7F) || (first >= 0xC2 && key.size() > 1)) {
        return "{\"text\":" + json_string(key) + "}";
    }
    return "";
}

struct page_run {
    std::string output;
    std::vector<int> statuses;
    std::vector<std::size_t> ends;  // where each run's bytes end in output
};

class RunCasesOnThePage : public testing::TestWithParam<std::string> {};

TEST_P(RunCasesOnThePage, GiveTheTablesBytesAndStatus) {
    ASSERT_EQ(run_cases_error(), "");
    if (!faked_clock_works()) GTEST_SKIP() << "libfaketime not found";
    if (std::string(NODE).empty()) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(WEB_PAGE)) GTEST_SKIP() << "the page is not built";
    const std::vector<const run_case*> cases = run_cases_for(service::page);

    // One load of the page a date, its cases one run after another, each
    // after an Enter, as a person starts the program again: a load costs
    // more than all of its runs.
    std::vector<std::string> dates;
    std::map<std::string, std::vector<const run_case*>> by_date;
    for (const run_case* c : cases) {
        if (by_date[c->date].empty()) dates.push_back(c->date);
        by_date[c->date].push_back(c);
    }
    std::ostringstream json;
    const std::string work = std::string(WEB_TEST_DIR) + "/table-" + GetParam();
    json << "{\"chromium\":" << json_string(CHROMIUM) << ",\"firefox\":" << json_string(FIREFOX)
         << ",\"browser\":" << json_string(GetParam()) << ",\"modules\":" << json_string(NODE_MODULES)
         << ",\"page\":" << json_string(WEB_PAGE) << ",\"origin\":\"file\",\"profile\":"
         << json_string(work + "/profile") << ",\"cases\":[";
    for (std::size_t d = 0; d < dates.size(); ++d) {
        json << (d > 0 ? "," : "") << "{\"name\":\"" << dates[d] << "\",\"date\":\"" << dates[d]
             << "\",\"restart\":\"enter\",\"runs\":[";
        const std::vector<const run_case*>& runs = by_date[dates[d]];
        for (std::size_t i = 0; i < runs.size(); ++i) {
            json << (i > 0 ? ",[" : "[");
            const std::vector<std::string> keys = typed_keys(runs[i]->input);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const std::string action = page_action(keys[k]);
                ASSERT_NE(action, "") << runs[i]->where(service::page)
                                      << ": the page cannot be given " << testing::PrintToString(keys[k]);
                json << (k > 0 ? "," : "") << action;
            }
            json << "]";
        }
        json << "]}";
    }
    json << "]}";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::ofstream(work + "/request.json") << json.str();

    process_options options;
    options.timeout_seconds = 300;
    const process_result r = run_process({NODE, PLAY_SCRIPT, work + "/request.json"}, options);
    if (r.exit_code == 77) GTEST_SKIP() << r.out;
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::map<std::string, page_run> seen;
    std::istringstream lines(r.out);
    page_run* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        const std::string what = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (what == "case") current = &seen[rest];
        else if (what == "error") ADD_FAILURE() << line;
        else if (current != nullptr && what == "output") current->output = from_hex(rest);
        else if (current != nullptr && what == "status") current->statuses.push_back(std::stoi(rest));
        else if (current != nullptr && what == "run-end") current->ends.push_back(std::stoul(rest));
    }
    // The runs of a date wrote one after another: each case's bytes are
    // those written from the end of the run before it to its own end, and
    // a run that differs shows its own bytes alone.
    for (const std::string& date : dates) {
        const auto found = seen.find(date);
        ASSERT_NE(found, seen.end()) << r.out;
        const page_run& shown = found->second;
        const std::vector<const run_case*>& runs = by_date[date];
        ASSERT_EQ(shown.ends.size(), runs.size()) << r.out;
        std::size_t at = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const run_case& c = *runs[i];
            SCOPED_TRACE(c.where(service::page));
            const std::size_t end = std::min(shown.ends[i], shown.output.size());
            ASSERT_LE(at, end) << "the runs' ends out of order";
            const std::string output = shown.output.substr(at, end - at);
            EXPECT_EQ(testing::PrintToString(output), testing::PrintToString(c.output(service::page)));
            ASSERT_GT(shown.statuses.size(), i);
            EXPECT_EQ(shown.statuses[i], c.status(service::page));
            at = end;
        }
        EXPECT_EQ(shown.statuses.size(), runs.size());
        EXPECT_EQ(at, shown.output.size()) << "more than the cases wrote";
    }
}

INSTANTIATE_TEST_SUITE_P(InChromiumAndFirefox, RunCasesOnThePage,
                         testing::Values("chromium", "firefox"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
