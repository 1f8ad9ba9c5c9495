// SPDX-License-Identifier: MIT
// The web page in headless Chromium and in Firefox ESR against the native
// program on a pseudo-terminal, for what the page alone has (the table of
// whole runs is run on it by run_cases_web_test.cpp): a paste, a phone's
// keyboard, the widths of its characters, keys beyond U+FFFF, runs after
// the first and the screen's scroll, the same keys on the same date giving
// the same bytes on the screen, the same rows drawn, the same bells and the
// same exit status. tests/web/play.js drives the page; this side types the
// keys at the native program, asks play.js for the page's side and
// compares. The page is opened from disk and over HTTP on the loopback; it
// may fetch nothing but itself and must throw and log nothing. Then one
// page session is driven as a person uses the page for long (a thousand
// runs, held keys, a long paste, Tab, an input method, zoom), and what it
// showed is checked fact by fact. Served from its app's folder, the page
// is an app: installable, answering with the network gone, taking a new
// build; and its widths of every code point are the terminal's.
#include <gtest/gtest.h>

#include <clocale>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/line_editor.hpp"
#include "platform/posix/locale_width.hpp"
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
    // Firefox, driven over WebDriver BiDi, has no touch keyboard nor input
    // method to drive.
    bool over_bidi = true;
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
    return {"{\"touch\":" + json_string(characters) + "}", characters, false};
}

typed touch_erase() { return {"{\"touchErase\":true}", "\x7f", false}; }

typed compose(const std::string& word) {
    return {"{\"compose\":" + json_string(word) + "}", word, false};
}

// A character as a key of its own, as a keyboard with an emoji key sends it.
typed key_character(const std::string& character) {
    return {"{\"keyCharacter\":" + json_string(character) + "}", character};
}

// Ctrl and a letter that the browser keeps (copy, cut): a terminal gets
// nothing of it.
typed browser_ctrl(char letter) {
    return {"{\"ctrl\":\"Key" + std::string(1, letter) + "\"}", ""};
}

// The first half of a character beyond U+FFFF, whose second half never
// comes: nothing a terminal could be sent.
typed first_half() { return {"{\"firstHalf\":true}", ""}; }

// Each character typed after a digit and erased: the erase shows the
// columns it took, and the last stays for the line's answer.
std::vector<std::vector<typed>> typed_and_erased(const std::vector<std::string>& characters) {
    std::vector<std::vector<typed>> runs;
    runs.reserve(characters.size());
    for (const std::string& c : characters) {
        runs.push_back({text("1" + c), key("Backspace"), text(c), key("Enter")});
    }
    return runs;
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
        {"paste_with_text_after_its_line_end", "2024-03-01", {{paste("15/06/1990\n31/12\n1.")}}},
        {"keys_beyond_the_basic_plane", "2024-03-01",
         {{text("1"), key_character("\xf0\x9f\x98\x80"), key_character("\xf0\xa0\x80\x80"),
           key("Enter")}}},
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
        // Wide: U+23F0, U+3000, U+FF01, U+1F600, U+20000.
        {"wide_characters_erased", "2024-03-01",
         typed_and_erased({"\xe2\x8f\xb0", "\xe3\x80\x80", "\xef\xbc\x81", "\xf0\x9f\x98\x80",
                           "\xf0\xa0\x80\x80"})},
        // Of no column, or one where a table of their own might say none:
        // U+0301, U+200B, U+0600, U+1160, U+00AD, U+FEFF.
        {"zero_width_characters_erased", "2024-03-01",
         typed_and_erased({"\xcc\x81", "\xe2\x80\x8b", "\xd8\x80", "\xe1\x85\xa0", "\xc2\xad",
                           "\xef\xbb\xbf"})},
        // East Asian ambiguous, one column in C.UTF-8: U+00A1, U+2010,
        // U+2460, U+03B1, U+25CB.
        {"ambiguous_characters_erased", "2024-03-01",
         typed_and_erased({"\xc2\xa1", "\xe2\x80\x90", "\xe2\x91\xa0", "\xce\xb1", "\xe2\x97\x8b"})},
        // Half a character at a run's end is that run's: the next run's
        // line starts clean.
        {"half_a_character_at_a_runs_end", "2024-03-01",
         {{text("1"), first_half(), key("Enter")}, {text("15/06/1990"), key("Enter")}}},
        // Copy and cut stay the browser's: neither goes into the line.
        {"copy_and_cut_keys", "2024-03-01",
         {{text("15/06"), browser_ctrl('X'), browser_ctrl('C'), text("/1990"), key("Enter")}}},
    };
}

// The widths the native program takes from its locale on the test's
// terminal, C.UTF-8, from the same function; this thread's locale alone
// is changed, for the call.
std::uint8_t test_width(const std::uint8_t* bytes, std::uint8_t size) {
    static const locale_t c_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    const locale_t before = uselocale(c_utf8);
    const std::uint8_t columns = locale_width(bytes, size);
    uselocale(before);
    return columns;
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
    std::vector<std::string> log;
    std::string access;
};

struct page_report {
    bool skipped = false;
    std::string page_url;
    std::map<std::string, seen_run> runs;
    std::vector<std::string> requests;
    std::vector<std::string> errors;
    std::vector<std::string> logged;
    std::map<std::string, std::string> facts;
    std::string narrow;
    std::string widths;
    std::string log;
};

// Where the page is opened, and in which browser.
struct web_setting {
    std::string name;
    std::string origin;   // "file" or "http"
    std::string browser;  // "chromium" or "firefox"
    bool session;         // whether the long session is played too
    // The session's runs of the same line: in Firefox, which types the line
    // key by key over BiDi, fewer, still far more than the stack of a run
    // that never came back once held.
    int session_runs = 1000;
    // Whether the page is played as an app too, from its folder and alone.
    bool app = false;
};

void PrintTo(const web_setting& setting, std::ostream* out) { *out << setting.name; }

// The long session: this line again and again on this date, and a paste
// of this many characters.
constexpr const char* session_date = "2024-03-01";
const std::string session_line = "15/06/1990";
constexpr int session_paste = 100000;

page_report play_in_browser(const std::vector<web_case>& all, const web_setting& setting) {
    const std::string work = std::string(WEB_TEST_DIR) + "/" + setting.name;
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::ostringstream json;
    json << "{\"chromium\":" << json_string(CHROMIUM) << ",\"firefox\":" << json_string(FIREFOX)
         << ",\"browser\":" << json_string(setting.browser)
         << ",\"modules\":" << json_string(NODE_MODULES)
         << ",\"page\":" << json_string(WEB_PAGE) << ",\"origin\":" << json_string(setting.origin)
         << ",\"profile\":" << json_string(work + "/profile");
    // From disk, as an older browser sees it (see play.js).
    if (setting.origin == "file") json << ",\"withoutFromBase64\":true";
    json << ",\"widths\":true";
    if (setting.app) {
        json << ",\"app\":{\"folder\":" << json_string(WEB_APP)
             << ",\"date\":" << json_string(session_date)
             << ",\"line\":" << json_string(session_line) << "}";
    }
    if (setting.session) {
        json << ",\"session\":{\"date\":" << json_string(session_date)
             << ",\"line\":" << json_string(session_line) << ",\"runs\":" << setting.session_runs
             << ",\"pasted\":" << session_paste << "}";
    }
    json << ",\"cases\":[";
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
    // The long session takes a minute or two on a busy machine.
    options.timeout_seconds = 900;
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
        else if (what == "console") report.logged.push_back(rest);
        else if (what == "fact") {
            const std::size_t gap = rest.find(' ');
            report.facts[rest.substr(0, gap)] =
                gap == std::string::npos ? "" : from_hex(rest.substr(gap + 1));
        }
        else if (what == "narrow") report.narrow = rest;
        else if (what == "widths") report.widths = rest;
        else if (current == nullptr) ADD_FAILURE() << "stray line: " << line;
        else if (what == "output") current->output = from_hex(rest);
        else if (what == "status") current->statuses.push_back(std::stoi(rest));
        else if (what == "bells") current->bells = std::stoi(rest);
        else if (what == "row") current->rows.push_back(from_hex(rest));
        else if (what == "label") current->label = from_hex(rest);
        else if (what == "live") current->live = from_hex(rest);
        else if (what == "log") current->log.push_back(from_hex(rest));
        else if (what == "typed") current->typed = from_hex(rest);
        else if (what == "access") current->access = rest;
    }
    return report;
}

// The native program's side: each run a new process on a new terminal.
seen_run play_natively(const web_case& c) {
    seen_run native;
    for (const std::vector<typed>& run : c.runs) {
        std::vector<terminal_key> keys = terminal_keys(run);
        std::erase_if(keys, [](const terminal_key& k) { return k.bytes.empty(); });
        const process_result r =
            run_on_terminal(faked_clock_command(c.date), keys, patience_seconds);
        EXPECT_FALSE(r.timed_out) << c.name << ": " << r.out;
        native.output += r.out;
        native.statuses.push_back(r.signal != 0 ? 128 + r.signal : r.exit_code);
    }
    // The page's screen holds 25 rows, as a DOS screen: past them it
    // scrolls, and the rows above are gone.
    const screen shown = render(native.output, test_width);
    const auto written =
        static_cast<std::size_t>(std::count(native.output.begin(), native.output.end(), '\n')) + 1;
    const std::size_t gone = std::min(written > screen_rows ? written - screen_rows : 0,
                                      shown.rows.size());
    native.rows.assign(shown.rows.begin() + static_cast<std::ptrdiff_t>(gone), shown.rows.end());
    native.bells = shown.bells;
    return native;
}

const std::string prompt_text = "Dammi la tua data di nascita (gg/mm/aaaa):";

// What a screen reader is told after these cases: the answer, or the
// rejection, and the status, each said once.
const std::map<std::string, std::string> spoken_after = {
    {"paste_with_a_line_end",
     "Il tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri! stato di uscita: 106"},
    {"paste_with_text_after_its_line_end",
     "Il tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri! stato di uscita: 106"},
    {"keys_beyond_the_basic_plane",
     "Errore di formato: i separatori ammessi sono /*() x=:-. stato di uscita: 240"},
};

bool plays_over_bidi(const web_case& c) {
    return std::all_of(c.runs.begin(), c.runs.end(), [](const std::vector<typed>& run) {
        return std::all_of(run.begin(), run.end(), [](const typed& t) { return t.over_bidi; });
    });
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> all;
    std::istringstream in(text);
    for (double n = 0; in >> n;) all.push_back(n);
    return all;
}

// The long session's facts (see playSession in tests/web/play.js), each as
// it must be; native is what the native program shows for the session's
// line and Enter.
void check_session(const page_report& page, const seen_run& native, const web_setting& setting) {
    const bool firefox = setting.browser == "firefox";
    const int session_runs = setting.session_runs;
    const std::string answer =
        "Il tuo prossimo compleanno (34 anni) e' tra 106 giorni: auguri! stato di uscita: 106";
    const std::string full_line = session_line + "-----";
    std::map<std::string, std::string> expected = {
        {"drawn-at-load", prompt_text},
        {"typed-unfocused", "line " + session_line},
        {"status-during-a-run", ""},
        {"cursor-focused", "none"},
        {"cursor-unfocused", "solid"},
        {"ctrl-z", "0 " + session_line},
        {"note-on-keys-with-no-meaning", "Tasto ignorato true Tasto ignorato"},
        {"note-at-an-answer",
         "Per ricominciare premi Invio o il pulsante Ricomincia|"
         "Per ricominciare premi Invio o il pulsante Ricomincia|true 0 1 " + session_line},
        {"note-on-a-full-line", "Riga piena"},
        // From the field, Tab leaves the page; from the body, Tab and
        // Shift+Tab come to the field, the one place to go during a run.
        {"tab-during-a-run", "BODY line line 0 " + session_line},
        {"status-after-a-run", "stato di uscita: 106"},
        {"live-after-a-typed-line", answer},
        {"tab-after-a-run", "again line line again"},
        {"field-of-a-new-run", ""},
        // runs ended, bytes written by the repeats, the last status
        {"held-enter-at-a-line-end", "1 0 106"},
        {"held-enter-after-a-run", "0 0 "},
        {"held-ctrl-d", "1 0 106"},
        {"runs-alike", std::to_string(session_runs) + " " + std::to_string(session_runs)},
        {"run-shown", native.output + " " + std::to_string(native.statuses.at(0))},
        // rings, bells written, the line
        {"long-paste", "1 " + std::to_string(session_paste - 15) + " " + full_line},
        {"keys-on-a-full-line", "3 3 " + full_line},
        // rings and bells beyond one a key event
        {"held-key-on-a-full-line", "0 0 " + full_line},
        // one tone at a time: never louder than one bell
        {"loudest", "1"},
        {"erase-on-a-full-line", "0 " + full_line.substr(0, 14)},
        {"long-paste-status", "106"},
        {"live-after-a-pasted-line", answer},
        {"after-the-line-end", session_line + " line"},
    };
    if (!firefox) {
        expected["early-output"] = native.output;
        // no flash, the screen as it was (the paste's bell still rang)
        expected["bell-with-reduced-motion"] = "true ";
        expected["composing"] = "15/0 0 15/0";
        expected["composed"] = "true 15/0";
    }
    for (const auto& [name, value] : expected) {
        const auto found = page.facts.find(name);
        ASSERT_NE(found, page.facts.end()) << name << "\n" << page.log;
        EXPECT_EQ(testing::PrintToString(found->second), testing::PrintToString(value)) << name;
    }
    // What the page keeps: bounded (at most twice the last 32 KiB and 250
    // statuses it keeps for the tests), though it wrote more; Firefox's
    // shorter session writes too little to show it.
    // Every answer the screen still shows is in the log, and no other.
    const std::vector<double> answers = numbers(page.facts.at("answers-kept"));
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_GT(answers[0], 1);
    const std::vector<double> kept = numbers(page.facts.at("kept-of-written"));
    ASSERT_EQ(kept.size(), 3U);
    if (!firefox) {
        EXPECT_LE(kept[0], 2 * 32768);
        EXPECT_LE(kept[1], 2 * 250);
        EXPECT_GT(kept[2], 2 * 32768) << "too few bytes written to show the bound";
    }
    // The screen flashed, and never more than three times a second.
    const std::vector<double> flashes = numbers(page.facts.at("flashes"));
    EXPECT_GE(flashes.size(), 5U);
    for (std::size_t i = 1; i < flashes.size(); ++i) {
        EXPECT_GE(flashes[i] - flashes[i - 1], 1000.0 / 3) << page.facts.at("flashes");
    }
    // Zoomed in and on a small screen: the status, the button and the
    // cursor within the window: top, bottom, right, the window's width
    // and height.
    for (const std::string view : {"683x384", "640x400", "800x600"}) {
        const std::vector<double> box = numbers(page.facts.at("in-view-" + view));
        ASSERT_EQ(box.size(), 5U) << view;
        EXPECT_GE(box[0], 0) << view;
        EXPECT_LE(box[1], box[4]) << view;
        EXPECT_LE(box[2], box[3]) << view;
    }
}

// The widths the terminal gives every code point, in the runs play.js
// reports for the page: "LENGTH:WIDTH" from U+0000 on. A surrogate, which
// UTF-8 cannot carry, is sent as its three bytes all the same, which the
// terminal's width function takes for no character.
std::string terminal_widths() {
    std::string runs;
    int width = -1;
    long length = 0;
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
        std::uint8_t bytes[4];
        std::uint8_t size = 0;
        if (c < 0x80) {
            bytes[size++] = static_cast<std::uint8_t>(c);
        } else if (c < 0x800) {
            bytes[size++] = static_cast<std::uint8_t>(0xC0 | c >> 6);
            bytes[size++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[size++] = static_cast<std::uint8_t>(0xE0 | c >> 12);
            bytes[size++] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
            bytes[size++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        } else {
            bytes[size++] = static_cast<std::uint8_t>(0xF0 | c >> 18);
            bytes[size++] = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
            bytes[size++] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
            bytes[size++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        }
        // A NUL is no character to mbrtowc; the C library gives it none.
        const int next = c == 0 ? 0 : test_width(bytes, size);
        if (next != width && width >= 0) {
            runs += (runs.empty() ? "" : " ") + std::to_string(length) + ":" + std::to_string(width);
            length = 0;
        }
        width = next;
        ++length;
    }
    return runs + " " + std::to_string(length) + ":" + std::to_string(width);
}

// The app's facts (see playApp in tests/web/play.js); native is what the
// native program shows for the line and Enter.
void check_app(const page_report& page, const seen_run& native, const web_setting& setting) {
    const bool firefox = setting.browser == "firefox";
    const std::string run = native.output + " " + std::to_string(native.statuses.at(0));
    // icon.txt's four colours, black in the corners, the drawing within
    // the mask's circle and in the middle across
    const std::string drawn = " #000000 #000000,#aaaaaa,#ffff55,#ffffff true true";
    const std::string icons =
        "|192x192 any image/png 192x192" + drawn + "|512x512 any image/png 512x512" + drawn +
        "|192x192 maskable image/png 192x192" + drawn + "|512x512 maskable image/png 512x512" + drawn;
    std::map<std::string, std::string> expected = {
        // one cache, holding the page and the app's files
        {"app-worker", "true"},
        {"app-files", "1 /icon-192.png /icon-512.png /index.html /manifest.webmanifest"},
        {"manifest", "compleanno|compleanno|it|true|standalone|#000000|#000000" + icons},
        {"head", "true|#000000|dark|data:image/png;base64,|32x32"},
        {"scrollbar", "rgb(85, 85, 85) rgb(0, 0, 0)"},
        {"offline-run", run},
        {"new-version", "compleanno|compleanno, di nuovo"},
        {"caches-after-a-new-version", "another app|compleanno ffffffffffffffff"},
        {"app-errors", ""},
        {"alone-run", run},
        {"alone-worker", "false"},
        {"alone-requests", "/index.html"},
    };
    if (!firefox) {
        expected["installability"] = "[]";
        // black on white, no cursor, no button, all the rows
        expected["print"] = "rgb(0, 0, 0)|rgb(255, 255, 255)|rgb(255, 255, 255)|none|none|none|none|none";
        // Chromium tells of the worker it could not fetch; the page asks
        // for nothing else.
        expected["alone-errors"] = "error: A bad HTTP response code (404) was received when fetching the script.";
    } else {
        expected["alone-errors"] = "";
    }
    for (const auto& [name, value] : expected) {
        const auto found = page.facts.find(name);
        ASSERT_NE(found, page.facts.end()) << name << "\n" << page.log;
        EXPECT_EQ(testing::PrintToString(found->second), testing::PrintToString(value)) << name;
    }
}

class WebPage : public testing::TestWithParam<web_setting> {};

TEST_P(WebPage, ShowsWhatTheNativeProgramShowsOnATerminal) {
    if (!faked_clock_works()) GTEST_SKIP() << "libfaketime not found";
    if (std::string(NODE).empty()) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(WEB_PAGE)) GTEST_SKIP() << "the page is not built";
    const bool firefox = GetParam().browser == "firefox";
    std::vector<web_case> all = cases();
    if (firefox) std::erase_if(all, [](const web_case& c) { return !plays_over_bidi(c); });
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
        // each run's answer and status in the log, for as long as the
        // screen shows the answer: those whose rows are gone are gone
        // from the log as well.
        EXPECT_EQ(shown.label, prompt_text);
        EXPECT_EQ(shown.access, "log=log live-region=polite screen-hidden=true heading=compleanno");
        std::vector<std::string> answers_shown;
        for (const std::string& r : native.rows) {
            if (r.starts_with("Il tuo") || r.starts_with("Errore")) answers_shown.push_back(r);
        }
        ASSERT_EQ(shown.log.size(), answers_shown.size()) << testing::PrintToString(shown.log);
        for (std::size_t i = 0; i < answers_shown.size(); ++i) {
            EXPECT_TRUE(shown.log[i].starts_with(answers_shown[i])) << shown.log[i];
        }
        // The input holds the last run's line as the editor shows it.
        EXPECT_EQ(shown.typed, line_as_shown(c.runs.back()));
        const std::string status = "stato di uscita: " + std::to_string(native.statuses.back());
        EXPECT_TRUE(shown.live.ends_with(" " + status)) << shown.live;
        EXPECT_NE(shown.live.find(native.rows.back()), std::string::npos) << shown.live;
        if (spoken_after.contains(c.name)) EXPECT_EQ(shown.live, spoken_after.at(c.name));
    }
    // The page's own file, and nothing else: no font, no module fetched
    // beside it (Firefox asks for the favicon the page carries); served,
    // the app's manifest and icon beside it, found once its worker came.
    EXPECT_FALSE(page.requests.empty());
    // (and itself again, in two parts, for the keys typed before its script)
    const std::size_t last_slash = page.page_url.rfind('/');
    const std::string folder = page.page_url.substr(0, last_slash + 1);
    const std::string held_url = last_slash == std::string::npos
                                     ? page.page_url
                                     : page.page_url.substr(0, last_slash) + "/held" +
                                           page.page_url.substr(last_slash);
    const bool served = GetParam().origin == "http";
    for (const std::string& url : page.requests) {
        EXPECT_TRUE(url == page.page_url || (GetParam().session && url == held_url) ||
                    (firefox && url.starts_with("data:image/png;base64,")) ||
                    (served && (url == folder + "manifest.webmanifest" || url == folder + "icon-192.png")))
            << url;
    }
    EXPECT_TRUE(page.errors.empty()) << testing::PrintToString(page.errors);
    EXPECT_TRUE(page.logged.empty()) << testing::PrintToString(page.logged);
    // The page's width of every code point is the terminal's.
    EXPECT_EQ(page.widths, terminal_widths());
    if (GetParam().app) {
        web_case line{"app", session_date, {{text(session_line), key("Enter")}}};
        check_app(page, play_natively(line), GetParam());
    }
    if (GetParam().session) {
        web_case line{"session", session_date, {{text(session_line), key("Enter")}}};
        check_session(page, play_natively(line), GetParam());
    }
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

// The app's folder: the page, its manifest, its worker and its two icons,
// nothing else; the page within 16 KiB as a server that compresses sends
// it, the whole folder within 32 KiB.
TEST(WebApp, HoldsItsFilesWithinTheirSizes) {
    if (!std::filesystem::exists(WEB_PAGE)) GTEST_SKIP() << "the page is not built";
    std::vector<std::string> names;
    std::uintmax_t folder = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WEB_APP)) {
        names.push_back(entry.path().filename().string());
        folder += entry.file_size();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"icon-192.png", "icon-512.png", "index.html",
                                               "manifest.webmanifest", "sw.js"}));
    EXPECT_LE(folder, 32768U);
    const process_result gzipped = run_process({"gzip", "-9n", "-c", WEB_PAGE}, {});
    ASSERT_EQ(gzipped.exit_code, 0) << gzipped.err;
    EXPECT_GT(gzipped.out.size(), 1000U);
    EXPECT_LE(gzipped.out.size(), 16384U);
}

INSTANTIATE_TEST_SUITE_P(
    InChromiumAndFirefox, WebPage,
    testing::Values(web_setting{"file", "file", "chromium", false},
                    web_setting{"http", "http", "chromium", true, 1000, true},
                    web_setting{"firefox", "file", "firefox", true, 200, true}),
    [](const testing::TestParamInfo<web_setting>& info) { return info.param.name; });

}  // namespace
