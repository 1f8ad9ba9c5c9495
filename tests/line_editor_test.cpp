// SPDX-License-Identifier: MIT
// The line editor's state machine with no terminal: keys in, the echo and
// the stored line out, compared whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_editor.hpp"

namespace {

// Widths as a UTF-8 locale gives them for the characters the cases use:
// CJK (U+3000 to U+9FFF, lead bytes E3 to E9) takes two columns, the
// combining acute accent (U+0301, CC 81) none, everything else one.
std::uint8_t test_width(const std::uint8_t* bytes, std::uint8_t size) {
    if (size == 3 && bytes[0] >= 0xE3 && bytes[0] <= 0xE9) return 2;
    if (size == 2 && bytes[0] == 0xCC && bytes[1] == 0x81) return 0;
    return 1;
}

struct editor_run {
    std::string echo;
    std::string text;
    key_action last = key_action::ignore;
    bool finished = false;
};

// Each burst is what one write of the terminal brings; between bursts the
// platform's short wait runs out whenever the machine holds bytes.
editor_run edit(const std::vector<std::string>& bursts, std::uint8_t max_kept, bool input_ends) {
    std::uint8_t text[255] = {};
    line_editor editor(text, max_kept, test_width);
    editor_run run;
    auto take = [&run](const key_answer& answer) {
        run.echo.append(answer.echo, answer.echo_size);
        run.last = answer.action;
    };
    for (const std::string& burst : bursts) {
        for (const char c : burst) {
            take(editor.feed(static_cast<std::uint8_t>(c)));
        }
        if (editor.waiting()) {
            take(editor.no_more_bytes());
        }
    }
    if (input_ends) {
        take(editor.end_of_input());
    }
    EXPECT_FALSE(editor.waiting());
    run.text.assign(reinterpret_cast<const char*>(text), editor.count());
    run.finished = editor.finished();
    return run;
}

struct editor_case {
    const char* what;
    std::vector<std::string> bursts;
    std::uint8_t max_kept;
    bool input_ends;
    std::string echo;
    std::string text;
    key_action last;
};

const std::string back = "\b \b";
const std::string back2 = "\b\b  \b\b";
const std::string back3 = "\b\b\b   \b\b\b";
const std::string back4 = "\b\b\b\b    \b\b\b\b";

const editor_case editor_cases[] = {
    {"plain text and Enter", {"15/06/1990\r"}, 15, false, "15/06/1990\r", "15/06/1990",
     key_action::end_of_line},
    {"LF and Ctrl-D end the line too", {"1\n"}, 15, false, "1\r", "1", key_action::end_of_line},
    {"Ctrl-D", {"1\x04"}, 15, false, "1\r", "1", key_action::end_of_line},
    {"the end of input", {"12"}, 15, true, "12\r", "12", key_action::end_of_line},
    {"bytes after the end are ignored", {"1\r2\b"}, 15, false, "1\r", "1", key_action::ignore},
    {"Backspace and DEL", {"123\b\x7f" "4"}, 15, false, "123" + back + back + "4", "14",
     key_action::store},
    {"erase on an empty line", {"\b\x7f"}, 15, false, "", "", key_action::ignore},
    {"a control character shows as ^X and is erased by two columns", {"1\x01\b"}, 15, false,
     "1^A" + back2, "1", key_action::erase},
    {"the 16th character is refused", {"1234567890abcdefg"}, 15, false,
     "1234567890abcde\a\a", "1234567890abcde", key_action::bell},
    {"a 2-byte character is stored whole and erased whole", {"a\xc3\xa0\x7f"}, 15, false,
     "a\xc3\xa0" + back, "a", key_action::erase},
    {"a 4-byte character is erased whole", {"a\xf0\x9f\x98\x80\x7f" "b"}, 15, false,
     "a\xf0\x9f\x98\x80" + back + "b", "ab", key_action::store},
    {"a CJK character is erased by two columns", {"\xe4\xb8\xad\x7f"}, 15, false,
     "\xe4\xb8\xad" + back2, "", key_action::erase},
    // A mark of no columns shows in the cell of the character before it:
    // the two go together.
    {"a combining mark is erased with the character before it", {"1e\xcc\x81\x7f" "2"}, 15, false,
     "1e\xcc\x81" + back + "2", "12", key_action::store},
    {"two marks on a wide character go with it, by two columns",
     {"1\xe4\xb8\xad\xcc\x81\xcc\x81\x7f"}, 15, false, "1\xe4\xb8\xad\xcc\x81\xcc\x81" + back2, "1",
     key_action::erase},
    {"a mark with no character before it is erased alone", {"\xcc\x81\x7f" "1"}, 15, false,
     "\xcc\x81" "1", "1", key_action::store},
    {"Left erases a mark with its character too", {"12\xcc\x81", "\x1b[D"}, 15, false,
     "12\xcc\x81" + back, "1", key_action::erase},
    {"a character with no room is refused whole", {"12345678901234\xc3\xa0" "5"}, 15, false,
     "12345678901234\a5", "123456789012345", key_action::store},
    {"a 4-byte character needs room for 4", {"123456789012\xf0\x9f\x98\x80"}, 15, false,
     "123456789012\a", "123456789012", key_action::ignore},
    // Escape sequences of keys, each as the terminal sends it in one write.
    {"Left erases", {"12", "\x1b[D"}, 15, false, "12" + back, "1", key_action::erase},
    {"Left in application mode (SS3)", {"12", "\x1bOD"}, 15, false, "12" + back, "1",
     key_action::erase},
    {"Ctrl-Left and Shift-Left erase too", {"123", "\x1b[1;5D", "\x1b[1;2D"}, 15, false,
     "123" + back + back, "1", key_action::erase},
    {"Left on an empty line", {"\x1b[D"}, 15, false, "", "", key_action::ignore},
    {"Left erases a wide character by two columns", {"\xe4\xb8\xad", "\x1b[D"}, 15, false,
     "\xe4\xb8\xad" + back2, "", key_action::erase},
    {"Left works on a full line", {"123456789012345", "\x1b[D", "x"}, 15, false,
     "123456789012345" + back + "x", "12345678901234x", key_action::store},
    {"arrows, Home, End, Insert, Delete, PgUp, PgDn are ignored",
     {"1", "\x1b[A", "\x1b[B", "\x1b[C", "\x1bOA", "\x1b[H", "\x1b[F", "\x1bOH", "\x1b[1~",
      "\x1b[4~", "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[6~", "2"},
     15, false, "12", "12", key_action::store},
    {"F1 to F12 are ignored",
     {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
      "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~", "x"},
     15, false, "x", "x", key_action::store},
    {"with modifiers, and the Linux console's F1 to F5",
     {"\x1b[1;5A", "\x1b[3;2~", "\x1b[15;5~", "\x1bO2P", "\x1b[[A", "\x1b[[E", "\x1b[>1u", "x"},
     15, false, "x", "x", key_action::store},
    {"keys in one burst, Enter behind", {"12\x1b[D\x1b[C3\r"}, 15, false, "12" + back + "3\r",
     "13", key_action::end_of_line},
    {"a private CSI ending in D is not Left", {"12", "\x1b[?D"}, 15, false, "12", "12",
     key_action::ignore},
    // A lone ESC, and sequences that are no key: typed text.
    {"a lone ESC shows as ^[", {"1", "\x1b", "2"}, 15, false, "1^[2", "1\x1b" "2",
     key_action::store},
    {"a lone ESC is erased by two columns", {"1", "\x1b", "\b"}, 15, false, "1^[" + back2, "1",
     key_action::erase},
    {"ESC typed slowly before [A", {"1", "\x1b", "[A\r"}, 15, false, "1^[[A\r", "1\x1b[A",
     key_action::end_of_line},
    {"ESC [ with nothing after it", {"\x1b[", "x"}, 15, false, "^[[x", "\x1b[x", key_action::store},
    {"ESC and a letter (Alt-x)", {"\x1bx"}, 15, false, "^[x", "\x1bx", key_action::store},
    {"ESC ESC [D: one ESC typed, then Left", {"1\x1b\x1b[D"}, 15, false, "1^[" + back2, "1",
     key_action::erase},
    {"a sequence cut by Enter", {"\x1b[1\r"}, 15, false, "^[[1\r", "\x1b[1",
     key_action::end_of_line},
    {"the end of input after a lone ESC", {"1\x1b"}, 15, true, "1^[\r", "1\x1b",
     key_action::end_of_line},
    {"a lone ESC with no room", {"123456789012345", "\x1b"}, 15, false, "123456789012345\a",
     "123456789012345", key_action::bell},
    {"a sequence too long for a key", {"\x1b[11111111111111111"}, 15, false,
     "^[[1111111111111\a\a\a\a", "\x1b[1111111111111", key_action::bell},
    // Bytes that belong to no UTF-8 sequence.
    {"C1 bytes show as M-^X, 4 columns", {"\x9b\x85\x7f"}, 15, false, "M-^[M-^E" + back4, "\x9b",
     key_action::erase},
    {"other continuation bytes show as M-X", {"\xa0\xbf"}, 15, false, "M- M-?", "\xa0\xbf",
     key_action::store},
    {"and are erased by three columns", {"\xb1\b"}, 15, false, "M-1" + back3, "",
     key_action::erase},
    {"a sequence cut short: its bytes one by one", {"\xe2\x9b" "a"}, 15, false, "\xe2M-^[a",
     "\xe2\x9b" "a", key_action::store},
    {"a lead byte left alone", {"\xe4", "1"}, 15, false, "\xe4" "1", "\xe4" "1", key_action::store},
    // Three bytes of a four-byte character, then a new lead: the three are
    // bytes of their own, the new lead starts a character of its own.
    {"a 4-byte lead with two continuations, then a new lead",
     {"\xf0\x9f\x98\xe4\xb8\xad\x7f\x7f"}, 15, false,
     "\xf0M-^_M-^X\xe4\xb8\xad" + back2 + back4, "\xf0\x9f", key_action::erase},
    {"overlong and surrogate forms are no characters", {"\xc0\x9b\xed\xa0\x80"}, 15, false,
     "\xc0M-^[\xedM- M-^@", "\xc0\x9b\xed\xa0\x80", key_action::store},
    {"a cut sequence erased byte by byte", {"\xe2\x9b" "a\b\b\b"}, 15, false,
     "\xe2M-^[a" + back + back4 + back, "", key_action::erase},
    {"bytes 0xC0 to 0xFF outside a sequence show as they are", {"\xff\xf5"}, 15, false,
     "\xff\xf5", "\xff\xf5", key_action::store},
    {"a refused character's tail is refused with it", {"12345678901234\xe4\xb8\xad" "\b"}, 15,
     false, "12345678901234\a" + back, "1234567890123", key_action::erase},
    {"no room at all", {"1\r"}, 0, false, "\a\r", "", key_action::end_of_line},
    // C1 controls typed in UTF-8 form (U+0080 to U+009F): a terminal acts
    // on them raw (U+009B is CSI), so they show as the C1 bytes do.
    {"U+009B shows as M-^[ and is erased by four columns", {"1\xc2\x9b" "2J\b\b\b"}, 15, false,
     "1M-^[2J" + back + back + back4, "1", key_action::erase},
    {"U+0080 and U+009F, the ends of the range", {"\xc2\x80\xc2\x9f"}, 15, false, "M-^@M-^_",
     "\xc2\x80\xc2\x9f", key_action::store},
    {"U+00A0 is no control: it shows as it is", {"\xc2\xa0"}, 15, false, "\xc2\xa0", "\xc2\xa0",
     key_action::store},
};

TEST(LineEditor, KeysGiveTheEchoAndTheLine) {
    for (const editor_case& c : editor_cases) {
        SCOPED_TRACE(c.what);
        const editor_run run = edit(c.bursts, c.max_kept, c.input_ends);
        EXPECT_EQ(run.echo, c.echo);
        EXPECT_EQ(run.text, c.text);
        EXPECT_EQ(run.last, c.last);
        EXPECT_EQ(run.finished, c.input_ends || c.echo.find('\r') != std::string::npos);
    }
}

TEST(LineEditor, EachByteAnswersWhatItDid) {
    std::uint8_t text[15] = {};
    line_editor editor(text, 2, test_width);
    const std::string keys = "a\x1b[D\x1b[C\xc3\xa0zb\x7f\x7f";
    const key_action expected[] = {
        key_action::store,   key_action::pending, key_action::pending, key_action::erase,
        key_action::pending, key_action::pending, key_action::ignore,  key_action::pending,
        key_action::store,   key_action::bell,    key_action::bell,    key_action::erase,
        key_action::ignore};
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(editor.feed(static_cast<std::uint8_t>(keys[i])).action, expected[i]);
    }
    EXPECT_EQ(editor.count(), 0);
}

TEST(LineEditor, DrawsTheLineAgainAsShown) {
    std::uint8_t text[15] = {};
    line_editor editor(text, 15, test_width);
    for (const char c : std::string("1\x01\x9b\xe4\xb8\xad" "2\x1b[D" "3\xc2\x85")) {
        (void)editor.feed(static_cast<std::uint8_t>(c));
    }
    char drawn[60];
    const std::size_t size = editor.draw_line(drawn, sizeof drawn);
    EXPECT_EQ(std::string(drawn, size), "1^AM-^[\xe4\xb8\xad" "3M-^E");
    // Only whole characters when the room runs short.
    EXPECT_EQ(std::string(drawn, editor.draw_line(drawn, 6)), "1^A");
}

// Every single byte, by the one rule both echoes use: controls as ^X,
// DEL as ^?, C1 bytes as M-^X, the rest of 0x80 to 0xBF as M-X, and every
// other byte as it is; the columns are what the form takes on the screen.
TEST(VisibleForm, EverySingleByte) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const auto byte = static_cast<std::uint8_t>(b);
        std::string expected;
        if (b < 0x20) {
            expected = {'^', static_cast<char>(b + 64)};
        } else if (b == 0x7F) {
            expected = "^?";
        } else if (b >= 0x80 && b < 0xA0) {
            expected = {'M', '-', '^', static_cast<char>(b - 0x80 + 64)};
        } else if (b >= 0xA0 && b < 0xC0) {
            expected = {'M', '-', static_cast<char>(b - 0x80)};
        } else {
            expected = std::string(1, static_cast<char>(b));
        }
        char out[visible_room];
        EXPECT_EQ(std::string(out, visible_form(&byte, 1, out)), expected);
        EXPECT_EQ(visible_columns(&byte, 1, test_width), expected.size());
    }
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The echo of a redirected line on a terminal: '\b' takes the last byte
// back, any other byte is kept; the line then ends.
std::string echo_of(const std::string& line) {
    line_echo echo(test_width);
    std::string shown;
    auto take = [&shown](const key_answer& answer) { shown.append(answer.echo, answer.echo_size); };
    for (const char c : line) {
        take(c == '\b' ? echo.take_back() : echo.keep(static_cast<std::uint8_t>(c)));
        while (!echo.settled()) {
            take(echo.show_more());
        }
    }
    take(echo.finish());
    return shown;
}

TEST(LineEcho, RedirectedBytesShowAsTheEditorShowsThem) {
    struct echo_case {
        const char* what;
        std::string line;
        std::string echo;
    };
    const echo_case cases[] = {
        {"plain text", "15/06/1990", "15/06/1990"},
        {"a BS takes back a plain character", "1990\b", "1990" + back},
        {"a BS with nothing kept shows nothing", "\b\b1", "1"},
        // A date file that would set the title and ask the terminal to type.
        {"OSC, BEL and CSI 6n", "\x1b]2;x\a\x1b[6n", "^[]2;x^G^[[6n"},
        {"a control byte is taken back whole", "1\x1b\b\t\b\x7f\b", "1^[" + back2 + "^I" + back2 + "^?" + back2},
        {"C1 bytes", "\x9b" "2J\x90\x9c", "M-^[2JM-^PM-^\\"},
        {"a C1 byte taken back by four columns", "\x9b\b", "M-^[" + back4},
        {"C1 controls in UTF-8", "12\xc2\x9b" "2J\xc2\x85", "12M-^[2JM-^E"},
        {"a UTF-8 C1 control taken back: its lead byte alone is left", "\xc2\x9b\b", "M-^[" + back4 + "\xc2"},
        {"UTF-8 characters show as they are", "\xc3\xa0\xe4\xb8\xad", "\xc3\xa0\xe4\xb8\xad"},
        {"a CJK character is taken off by two columns, its first two bytes stay",
         "\xe4\xb8\xad\b" "1", "\xe4\xb8\xad" + back2 + "\xe4M-81"},
        {"BS after all the bytes of a character, one by one", "a\xc3\xa0\b\b", "a\xc3\xa0" + back},
        {"a byte taken back while held", "\xe4\xb8\b\b" "1", "1"},
        {"a sequence cut short shows byte by byte", "\xe2\x9b" "a", "\xe2M-^[a"},
        {"a sequence still open at the end", "1\xe4\xb8", "1\xe4M-8"},
        {"other bytes 0x80 to 0xBF", "\xa0\xbf\b", "M- M-?" + back3},
        {"bytes 0xC0 to 0xFF that start nothing", "\xff\xc0\x80", "\xff\xc0M-^@"},
        // A mark of no columns cannot leave the screen alone: the character
        // before it leaves with it and shows again.
        {"a mark taken back, byte by byte", "1\xcc\x81\b\b" "2", "1\xcc\x81" + back + "1" "2"},
        {"a mark on a wide character", "\xe4\xb8\xad\xcc\x81\b\b", "\xe4\xb8\xad\xcc\x81" + back2 + "\xe4\xb8\xad"},
        {"the character under two marks shows again with the first",
         "a\xcc\x81\xcc\x81\b\b", "a\xcc\x81\xcc\x81" + back + "a\xcc\x81"},
        {"a mark with no character before it", "\xcc\x81\b\b" "1", "\xcc\x81" "1"},
        {"more marks than one answer holds shown again",
         "a" + repeated("\xcc\x81", 30) + "\b",
         "a" + repeated("\xcc\x81", 30) + back + "a" + repeated("\xcc\x81", 29) + "\xcc"},
    };
    for (const echo_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(echo_of(c.line), c.echo);
    }
}

// What a UTF-8 terminal makes of an echo: the cells it fills, and whether
// it met a control it would act on. BS moves back a cell; printable ASCII
// and a byte that starts no complete sequence take a cell; a well-formed
// sequence takes its width. A C0 control other than BS (BEL and CR where
// allowed), DEL, a C1 control in UTF-8 and a byte 0x80 to 0x9F outside a
// sequence are controls.
struct terminal_view {
    std::vector<std::string> cells;
    bool acted_on_control = false;
};

terminal_view view(const std::string& echo, const std::string& allowed_controls) {
    terminal_view v;
    std::size_t column = 0;
    auto put = [&](const std::string& cell, std::size_t width) {
        if (v.cells.size() < column + width) v.cells.resize(column + width, " ");
        v.cells[column] = cell;
        for (std::size_t i = 1; i < width; ++i) v.cells[column + i].clear();
        column += width;
    };
    for (std::size_t i = 0; i < echo.size();) {
        const auto byte = static_cast<std::uint8_t>(echo[i]);
        if (byte == '\b') {
            if (column > 0) --column;
            ++i;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F) {
            if (allowed_controls.find(static_cast<char>(byte)) == std::string::npos) {
                v.acted_on_control = true;
            }
            ++i;
            continue;
        }
        std::size_t size = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        bool whole = size > 0 && i + size <= echo.size();
        for (std::size_t k = 1; whole && k < size; ++k) {
            whole = (static_cast<std::uint8_t>(echo[i + k]) & 0xC0) == 0x80;
        }
        if (whole && size > 1) {
            // The editor's own checks of overlong forms are not the point
            // here: any such run is one character to this terminal.
            const auto second = static_cast<std::uint8_t>(echo[i + 1]);
            if (size == 2 && byte == 0xC2 && second <= 0x9F) v.acted_on_control = true;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(echo.data() + i);
            put(echo.substr(i, size), test_width(bytes, static_cast<std::uint8_t>(size)));
            i += size;
        } else if (byte >= 0x80 && byte <= 0x9F) {
            v.acted_on_control = true;  // a raw C1 control
            ++i;
        } else {
            put(std::string(1, echo[i]), 1);  // printable, or a byte that starts nothing whole
            ++i;
        }
    }
    while (!v.cells.empty() && v.cells.back() == " ") v.cells.pop_back();
    return v;
}

// Every line of up to four bytes from an alphabet of the awkward ones
// (controls, C1 bytes, lead bytes, continuations, BS), kept and taken back
// as redirected input: no echo ever makes the terminal act on a control,
// and what the screen ends with is what the echo of the bytes finally kept
// shows: a BS took off exactly what it had to.
TEST(LineEcho, NoControlReachesTheTerminalAndEveryEraseIsWhole) {
    const std::string alphabet("\x00\x08\x1b[a\x7f\x80\x9b\xa0\xbf\xc2\xc3\xe4\xb8\xad\xf0\x9f\xff", 18);
    const std::size_t n = alphabet.size();
    for (std::size_t length = 1; length <= 4; ++length) {
        std::size_t total = 1;
        for (std::size_t i = 0; i < length; ++i) total *= n;
        for (std::size_t code = 0; code < total; ++code) {
            std::string line;
            std::string kept;
            for (std::size_t i = 0, c = code; i < length; ++i, c /= n) {
                const char byte = alphabet[c % n];
                line += byte;
                if (byte != '\b') {
                    kept += byte;
                } else if (!kept.empty()) {
                    kept.pop_back();
                }
            }
            const terminal_view seen = view(echo_of(line), "");
            const terminal_view clean = view(echo_of(kept), "");
            if (seen.acted_on_control || seen.cells != clean.cells) {
                ADD_FAILURE() << "line " << testing::PrintToString(line) << " echoes "
                              << testing::PrintToString(echo_of(line));
                return;
            }
        }
    }
}

// The same for the line editor: whatever is typed, the echo holds no
// control but BS, BEL and the CR that ends the line.
TEST(LineEditor, NoControlReachesTheTerminal) {
    const std::string alphabet("\x01\x08\x1b[O1D~a\x7f\x85\x9b\xa0\xc2\xe4\xb8\xf0\x9f\xff", 19);
    const std::size_t n = alphabet.size();
    for (std::size_t length = 1; length <= 4; ++length) {
        std::size_t total = 1;
        for (std::size_t i = 0; i < length; ++i) total *= n;
        for (std::size_t code = 0; code < total; ++code) {
            std::string typed;
            for (std::size_t i = 0, c = code; i < length; ++i, c /= n) typed += alphabet[c % n];
            const editor_run run = edit({typed}, 15, true);
            if (view(run.echo, "\a\r").acted_on_control) {
                ADD_FAILURE() << "typed " << testing::PrintToString(typed) << " echoes "
                              << testing::PrintToString(run.echo);
                return;
            }
        }
    }
}

// A code page of one byte per character, as a Windows console's: every
// byte from 0x80 up is a letter but 0x81 and 0x9B (which it maps to C1
// controls), 0xAD and 0xFF.
bool test_letter(std::uint8_t byte) {
    return byte != 0x81 && byte != 0x9B && byte != 0xAD && byte != 0xFF;
}

struct code_page_case {
    const char* what;
    std::string keys;
    std::string echo;
    std::string text;
};

const code_page_case code_page_cases[] = {
    {"a letter shows as it is and is kept as typed", "\x82/1/1990\r", "\x82/1/1990\r",
     "\x82/1/1990"},
    {"bytes that would start UTF-8 are letters of their own", "\xc3\xa9\xe4\b",
     "\xc3\xa9\xe4" + back, "\xc3\xa9"},
    {"a byte that is no letter shows as M-^X and is erased whole", "1\x9b\x81\b",
     "1M-^[M-^A" + back4, "1\x9b"},
    {"M-X and M-^? for the others", "\xad\xff\b\b", "M--M-^?" + back4 + back3, ""},
    {"control characters and keys as in UTF-8", "\x01\x82\x1b[D\x1b[A\x85\r",
     "^A\x82" + back + "\x85\r", "\x01\x85"},
    {"fifteen letters, and the bell for the sixteenth",
     std::string(15, '\x82') + "\x8a\b\r", std::string(15, '\x82') + "\a" + back + "\r",
     std::string(14, '\x82')},
};

TEST(LineEditor, CodePageKeysAreOneByteEach) {
    for (const code_page_case& c : code_page_cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t text[15] = {};
        line_editor editor(text, 15, test_letter);
        std::string echo;
        for (const char key : c.keys) {
            const key_answer answer = editor.feed(static_cast<std::uint8_t>(key));
            echo.append(answer.echo, answer.echo_size);
        }
        EXPECT_FALSE(editor.waiting());
        EXPECT_EQ(echo, c.echo);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), editor.count()), c.text);
    }
}

TEST(LineEditor, DrawsACodePageLineAgainAsShown) {
    std::uint8_t text[15] = {};
    line_editor editor(text, 15, test_letter);
    for (const char c : std::string("\x82\x9b\x01\xc3")) {
        (void)editor.feed(static_cast<std::uint8_t>(c));
    }
    char drawn[60];
    EXPECT_EQ(std::string(drawn, editor.draw_line(drawn, sizeof drawn)), "\x82M-^[^A\xc3");
}

}  // namespace
