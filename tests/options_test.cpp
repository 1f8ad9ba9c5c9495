// SPDX-License-Identifier: MIT
// The options module with no program around it: which argument asks for
// what on each system, the quoted form of a refused argument, and the
// first argument of a Windows command line.
#include <gtest/gtest.h>

#include "console/options.hpp"
#include "console/windows_command_line.hpp"

#include <string>
#include <vector>

namespace {

std::string quoted(const std::string& argument) {
    std::string form;
    for (const char* at = argument.c_str(); *at != '\0';) {
        const escaped_piece piece = escape_next(at);
        EXPECT_GE(piece.used, 1);
        EXPECT_LE(piece.used, 4);
        form.append(piece.text, piece.size);
        at += piece.used;
    }
    return form;
}

struct escape_case {
    const char* name;
    std::string argument;
    std::string form;
};

const escape_case escape_cases[] = {
    {"plain ASCII", "15/06/1990 --x", "15/06/1990 --x"},
    {"a title set by OSC, ended by BEL", "\x1b]2;x\a", "\\033]2;x\\a"},
    {"a cursor report asked by CSI", "\x1b[6n", "\\033[6n"},
    {"the named controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
    {"the other C0 controls and DEL in octal", "\x01\x06\x0e\x1f\x7f", "\\001\\006\\016\\037\\177"},
    {"an octal escape followed by a digit", "\x1b" "1", "\\0331"},
    {"a quote and a backslash", "it's a\\b", "it\\'s a\\\\b"},
    {"a written escape is not an escape", "\\033", "\\\\033"},
    {"UTF-8 of 2, 3 and 4 bytes is kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x82", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x82"},
    {"the last characters of each size", "\xc2\xa0\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\xc2\xa0\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
    {"C1 controls: CSI, NEL, U+0080", "\xc2\x9b" "2J\xc2\x85\xc2\x80", "\\302\\2332J\\302\\205\\302\\200"},
    {"a stray continuation byte", "a\x80" "b", "a\\200b"},
    {"bytes that start nothing", "\xc0\xc1\xf5\xff", "\\300\\301\\365\\377"},
    {"an overlong form", "\xc0\xaf\xe0\x80\xaf", "\\300\\257\\340\\200\\257"},
    {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
    {"a sequence cut short by the end", "x\xe2\x82", "x\\342\\202"},
    {"a sequence cut short by ASCII", "\xe2\x82x\xf0\x9f\x8e!", "\\342\\202x\\360\\237\\216!"},
};

TEST(OptionsModule, RefusedArgumentIsQuotedSafely) {
    for (const escape_case& c : escape_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoted(c.argument), c.form);
    }
}

// Every byte but NUL, alone: a printable one or the bytes of a well-formed
// character stand for themselves, every other shows no control byte.
TEST(OptionsModule, NoControlByteIsShownRaw) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string form = quoted(std::string(1, static_cast<char>(byte)));
        for (const char c : form) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u >= 0x20 && u < 0x7f) << byte << " -> " << form;
        }
    }
}

struct choice_case {
    const char* argument;
    option_asked posix;
    option_asked windows;
};

constexpr choice_case choice_cases[] = {
    {"--help", option_asked::help, option_asked::help},
    {"-h", option_asked::help, option_asked::help},
    {"/?", option_asked::refused, option_asked::help},
    {"--version", option_asked::version, option_asked::version},
    {"-V", option_asked::version, option_asked::version},
    {"-?", option_asked::refused, option_asked::refused},
    {"/h", option_asked::refused, option_asked::refused},
    {"/?x", option_asked::refused, option_asked::refused},
    {"/", option_asked::refused, option_asked::refused},
    {"--hel", option_asked::refused, option_asked::refused},
    {"--helpx", option_asked::refused, option_asked::refused},
    {"-v", option_asked::refused, option_asked::refused},
    {"-H", option_asked::refused, option_asked::refused},
    {"", option_asked::refused, option_asked::refused},
};

TEST(OptionsModule, EachSystemTakesItsSpellings) {
    for (const choice_case& c : choice_cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(option_of(c.argument, option_style::posix), c.posix);
        EXPECT_EQ(option_of(c.argument, option_style::windows), c.windows);
    }
}
static_assert(option_of("/?", option_style::windows) == option_asked::help);

struct command_line_case {
    std::u16string line;
    bool has_argument;
    std::string argument;
};

const command_line_case command_line_cases[] = {
    // The program's name alone, with blanks after it, or quoted with a
    // blank inside.
    {u"compleanno.exe", false, ""},
    {u"compleanno.exe  \t ", false, ""},
    {u"\"C:\\Program Files\\compleanno.exe\"", false, ""},
    {u"\"C:\\Program Files\\compleanno.exe\" --help", true, "--help"},
    {u"C:\\a\"b c\"\\compleanno.exe -V", true, "-V"},
    // A backslash in the name is no escape.
    {u"\"C:\\dir\\\" /?", true, "/?"},
    {u"compleanno.exe /?", true, "/?"},
    {u"compleanno.exe\t-h\tx", true, "-h"},
    {u"compleanno.exe   --version  more", true, "--version"},
    {u"compleanno.exe \"\"", true, ""},
    {u"compleanno.exe \"a b\" c", true, "a b"},
    {u"compleanno.exe a\"b c\"d e", true, "ab cd"},
    // Backslashes: alone they are themselves; before a quote, halved.
    {u"compleanno.exe a\\b\\\\c\\", true, "a\\b\\\\c\\"},
    {u"compleanno.exe a\\\"b", true, "a\"b"},
    {u"compleanno.exe a\\\\\"b c\"", true, "a\\b c"},
    {u"compleanno.exe a\\\\\\\"b", true, "a\\\"b"},
    {u"compleanno.exe \"a\\\\\" b", true, "a\\"},
    // "" inside quotes is one quote, and the quotes go on.
    {u"compleanno.exe \"a\"\"b c\" d", true, "a\"b c"},
    {u"compleanno.exe \"it\"\"s\"", true, "it\"s"},
    // An unclosed quote runs to the end.
    {u"compleanno.exe \"a b", true, "a b"},
    // UTF-16 in, UTF-8 out; a lone surrogate as its three bytes.
    {u"compleanno.exe \u00e9\u20ac\U0001F382", true, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x82"},
    {u"compleanno.exe a\xD800z", true, "a\xed\xa0\x80z"},
    {u"compleanno.exe \xDC00\xD83C", true, "\xed\xb0\x80\xed\xa0\xbc"},
    {u"compleanno.exe \x1b]2;x\a", true, "\x1b]2;x\a"},
};

TEST(WindowsCommandLine, FirstArgumentAsTheCRuntimeSplitsIt) {
    static char into[argument_room];
    for (const command_line_case& c : command_line_cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.line.begin(), c.line.end())));
        into[0] = '\x7f';
        ASSERT_EQ(first_argument(c.line.c_str(), into), c.has_argument);
        if (c.has_argument) {
            EXPECT_EQ(std::string(into), c.argument);
        }
    }
}

// The longest argument a command line can hold, of characters of three
// bytes, fills the room and no more.
TEST(WindowsCommandLine, TheLongestArgumentFits) {
    std::u16string line = u"x ";
    line.append(32767 - line.size(), u'\u20ac');
    static char into[argument_room + 1];
    into[argument_room] = '!';
    ASSERT_TRUE(first_argument(line.c_str(), into));
    EXPECT_EQ(std::string(into).size(), 3 * (32767 - 2));
    EXPECT_EQ(into[argument_room], '!');
}

}  // namespace
