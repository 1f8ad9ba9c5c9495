// SPDX-License-Identifier: MIT
// The console's pure rules over their whole small domains, with no system:
// UTF-8 against a decoding of the code points, the visible form of every
// byte, a redirected line with each line end at every place of every look,
// the refusal's bounded writer and the output buffer.
#include <gtest/gtest.h>

#include "console/options.hpp"
#include "console/output_buffer.hpp"
#include "console/redirected_line.hpp"
#include "console/utf8.hpp"
#include "console/visible_form.hpp"

#include <string>
#include <vector>

namespace {

// --- UTF-8 ------------------------------------------------------------------

// The second method: whether some sequence that starts with lead and
// second decodes to a scalar value in its own size's range, reckoned from
// the code points the two bytes leave open.
bool second_decodes(int lead, int second) {
    if (second < 0x80 || second > 0xBF) return false;
    const int low = second & 0x3F;
    if (lead >= 0xC0 && lead <= 0xDF) {
        return ((lead & 0x1F) << 6 | low) >= 0x80;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const int first = (lead & 0x0F) << 12 | low << 6;  // to first + 0x3F
        return first >= 0x800 && (first < 0xD800 || first > 0xDFFF);
    }
    if (lead >= 0xF0 && lead <= 0xF7) {
        const int first = (lead & 0x07) << 18 | low << 12;  // to first + 0xFFF
        return first >= 0x10000 && first <= 0x10FFFF;
    }
    return false;
}

int size_by_bits(int lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 0;
}

TEST(Utf8, EveryLeadAndEverySecondByte) {
    for (int lead = 0; lead < 256; ++lead) {
        // A lead of no sequence that could decode at all starts none.
        bool some_second = false;
        for (int second = 0; second < 256; ++second) {
            SCOPED_TRACE(testing::Message() << std::hex << lead << " " << second);
            const bool decodes = second_decodes(lead, second);
            some_second = some_second || decodes;
            const std::uint8_t bytes[] = {static_cast<std::uint8_t>(lead),
                                          static_cast<std::uint8_t>(second), 0x80, 0x80};
            if (utf8_size(bytes[0]) == 0) {
                EXPECT_EQ(utf8_fitting(bytes, 4), 0);
                continue;
            }
            EXPECT_EQ(utf8_follows(bytes[0], 1, bytes[1]), decodes);
            EXPECT_EQ(utf8_fitting(bytes, 4), decodes ? utf8_size(bytes[0]) : 1);
            EXPECT_EQ(utf8_length(bytes, 4), decodes ? utf8_size(bytes[0]) : 0);
            // Cut short: the bytes there are fit, the sequence is not whole.
            EXPECT_EQ(utf8_fitting(bytes, 1), 1);
            EXPECT_EQ(utf8_length(bytes, 1), 0);
            if (decodes) {
                EXPECT_EQ(utf8_fitting(bytes, 2), 2);
                EXPECT_EQ(utf8_length(bytes, 2), utf8_size(bytes[0]) == 2 ? 2 : 0);
            }
        }
        EXPECT_EQ(utf8_size(static_cast<std::uint8_t>(lead)), some_second ? size_by_bits(lead) : 0)
            << std::hex << lead;
    }
}

// Past the second byte, any continuation goes on and nothing else does,
// whatever the lead; a byte that breaks a sequence off is not read past.
TEST(Utf8, EveryByteAfterTheSecond) {
    for (const std::uint8_t lead : {0xE0, 0xED, 0xEF, 0xF0, 0xF4}) {
        for (int at = 2; at < utf8_size(lead); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                SCOPED_TRACE(testing::Message() << std::hex << int{lead} << " at " << at << " " << byte);
                const bool goes_on = byte >= 0x80 && byte <= 0xBF;
                EXPECT_EQ(utf8_follows(lead, static_cast<std::uint8_t>(at),
                                       static_cast<std::uint8_t>(byte)),
                          goes_on);
                const int second = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
                std::uint8_t bytes[] = {lead, static_cast<std::uint8_t>(second), 0x80, 0x80};
                bytes[at] = static_cast<std::uint8_t>(byte);
                EXPECT_EQ(utf8_fitting(bytes, 4), goes_on ? utf8_size(lead) : at);
                EXPECT_EQ(utf8_length(bytes, 4), goes_on ? utf8_size(lead) : 0);
            }
        }
    }
}

constexpr std::uint8_t last_character[] = {0xF4, 0x8F, 0xBF, 0xBF};
constexpr std::uint8_t cut_short[] = {0xE2, 0x82, 0x00};
static_assert(utf8_length(last_character, 4) == 4);
static_assert(utf8_length(cut_short, 3) == 0 && utf8_fitting(cut_short, 3) == 2);

// --- the visible form ---------------------------------------------------------

std::uint8_t two_columns(const std::uint8_t*, std::uint8_t) { return 2; }
bool high_letters(std::uint8_t byte) { return byte >= 0xC0; }

std::string cat_v(int byte) {
    std::string form = byte >= 0x80 ? "M-" : "";
    const int low = byte & 0x7F;
    if (low < 0x20 || low == 0x7F) {
        form += '^';
        form += static_cast<char>(low ^ 0x40);
    } else {
        form += static_cast<char>(low);
    }
    return form;
}

// A code page's bytes: ASCII as in UTF-8, a letter as it is, every other
// byte from 0x80 up in its M- form; as many columns as the form has bytes.
TEST(VisibleForm, EveryByteOfACodePage) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const auto byte = static_cast<std::uint8_t>(b);
        const bool as_it_is = (b >= 0x20 && b < 0x7F) || b >= 0xC0;
        const std::string expected = as_it_is ? std::string(1, static_cast<char>(b)) : cat_v(b);
        char out[visible_room];
        EXPECT_EQ(std::string(out, visible_form(&byte, 1, out, high_letters)), expected);
        EXPECT_EQ(visible_columns(&byte, 1, two_columns, high_letters), expected.size());
    }
}

// Every character C2 xx: a C1 control in its M-^X form, taking the
// columns of its form; any other in its bytes, taking what width gives.
TEST(VisibleForm, EveryTwoByteCharacterOfC2) {
    for (int second = 0x80; second <= 0xBF; ++second) {
        SCOPED_TRACE(second);
        const std::uint8_t bytes[] = {0xC2, static_cast<std::uint8_t>(second)};
        const bool c1 = second < 0xA0;
        const std::string expected = c1 ? cat_v(second) : "\xc2" + std::string(1, static_cast<char>(second));
        char out[visible_room];
        EXPECT_EQ(std::string(out, visible_form(bytes, 2, out)), expected);
        EXPECT_EQ(visible_columns(bytes, 2, two_columns), c1 ? 4 : 2);
    }
}

TEST(VisibleForm, EraseOfEveryWidth) {
    for (std::uint8_t columns = 0; columns <= 4; ++columns) {
        key_answer answer{};
        append_erase(answer, columns);
        EXPECT_EQ(std::string(answer.echo, answer.echo_size),
                  std::string(columns, '\b') + std::string(columns, ' ') + std::string(columns, '\b'));
    }
}

// --- a redirected line --------------------------------------------------------

std::string echoed;
void keep_echo(const char* bytes, std::size_t size) { echoed.append(bytes, size); }
// One column for every character but the combining acute accent (U+0301,
// CC 81), which has none.
std::uint8_t one_column(const std::uint8_t* bytes, std::uint8_t size) {
    return size == 2 && bytes[0] == 0xCC && bytes[1] == 0x81 ? 0 : 1;
}

std::string marks(int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += "\xcc\x81";
    return all;
}

struct taken_line {
    std::size_t taken;  // bytes of the input that belong to the line
    std::string text;
    line_end end;
    std::string echo;
};

// The input read in looks of look bytes, each starting at the first byte
// not yet taken, as a pipe is looked at; a CR that ends a look has the next
// byte looked at alone, where there is one.
taken_line take_in_looks(const std::string& input, std::size_t look, std::uint8_t max_kept = 15,
                         bool visible = false) {
    echoed.clear();
    std::uint8_t text[255] = {};
    redirected_line line(text, max_kept, keep_echo, visible ? one_column : nullptr);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    std::size_t at = 0;
    while (at < input.size() && line.end() == line_end::none) {
        const std::size_t size = std::min(look, input.size() - at);
        const std::size_t used = line.take(bytes + at, size);
        EXPECT_LE(used, size);
        at += used;
        if (used < size) break;
    }
    if (line.end() == line_end::cr_open && at < input.size()) {
        at += line.take(bytes + at, 1);
    }
    const std::uint8_t count = line.finish();
    return {at, std::string(reinterpret_cast<const char*>(text), count), line.end(), echoed};
}

struct line_end_case {
    const char* what;
    std::string end;    // after the line's bytes
    std::size_t taken;  // of the end's bytes, those the line takes
    line_end kind;
};

const line_end_case line_end_cases[] = {
    {"LF", "\n", 1, line_end::lf},
    {"LF LF: the second is the next line's", "\n\n", 1, line_end::lf},
    {"CR", "\r", 1, line_end::cr_open},
    {"CR LF, one line end", "\r\n", 2, line_end::cr},
    {"CR LF LF: the second LF is the next line's", "\r\n\n", 2, line_end::cr},
    {"CR CR: the second is the next line's", "\r\r", 1, line_end::cr},
    {"CR and a date", "\r2/2/1990\n", 1, line_end::cr},
    {"LF CR", "\n\r", 1, line_end::lf},
    {"the end of input", "", 0, line_end::end_of_input},
};

// Every line end after every length of line, read in looks of every size:
// the line takes exactly its bytes and its end.
TEST(RedirectedLine, EveryLineEndAtEveryPlaceOfEveryLook) {
    const std::string date = "01/01/1990";
    for (const line_end_case& c : line_end_cases) {
        for (std::size_t length = 0; length <= date.size(); ++length) {
            const std::string line = date.substr(0, length);
            const std::string input = line + c.end;
            for (std::size_t look = 1; look <= input.size() + 1; ++look) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << length << " bytes, looks of " << look);
                const taken_line taken = take_in_looks(input, look);
                EXPECT_EQ(taken.taken, length + c.taken);
                EXPECT_EQ(taken.text, line);
                EXPECT_EQ(taken.echo, line + "\r");
                // A CR whose next byte is not there stays open to the end.
                EXPECT_EQ(taken.end, c.kind);
            }
        }
    }
}

struct kept_case {
    const char* what;
    std::string input;
    std::uint8_t max_kept;
    std::string text;
    std::string dos_echo;
    std::string terminal_echo;
};

const kept_case kept_cases[] = {
    {"a BS takes the last byte back", "15/07\b6/1990\n", 15, "15/06/1990", "15/07\b \b6/1990\r",
     "15/07\b \b6/1990\r"},
    {"a BS on an empty line does nothing", "\b\b1\n", 15, "1", "1\r", "1\r"},
    {"past max_kept bytes are dropped unseen", "12345\n", 3, "123", "123\r", "123\r"},
    {"a BS past max_kept takes back the last kept", "12345\b6\n", 3, "126", "123\b \b6\r",
     "123\b \b6\r"},
    {"no room at all", "1\b2\n", 0, "", "\r", "\r"},
    {"a control byte, raw for DOS, ^X on a terminal, erased whole", "\x1b[\b\b1\n", 15, "1",
     "\x1b[\b \b\b \b1\r", "^[[\b \b\b\b  \b\b1\r"},
    {"a C1 control in UTF-8", "\xc2\x9b" "1\n", 15, "\xc2\x9b" "1", "\xc2\x9b" "1\r", "M-^[1\r"},
    {"a 4-byte character erased and typed again", "\xf0\x9f\x8e\x82\b\b\b\b\xf0\x9f\x8e\x82\n", 15,
     "\xf0\x9f\x8e\x82", "\xf0\x9f\x8e\x82\b \b\b \b\b \b\b \b\xf0\x9f\x8e\x82\r",
     "\xf0\x9f\x8e\x82\b \b\xf0\x9f\x8e\x82\r"},
    {"a sequence cut short shows byte by byte at the end", "\xe2\x82\n", 15, "\xe2\x82",
     "\xe2\x82\r", "\xe2M-^B\r"},
    // A mark of no columns leaves the screen only with the character
    // before it, which shows again with the marks still kept: here more
    // than one echo of the line holds.
    {"marks on a character, the last taken back", "a" + marks(30) + "\b\n", 255,
     "a" + marks(29) + "\xcc", "a" + marks(30) + "\b \b\r",
     "a" + marks(30) + "\b \ba" + marks(29) + "\xcc\r"},
};

TEST(RedirectedLine, KeepsTakesBackAndEchoesAsDos) {
    for (const kept_case& c : kept_cases) {
        SCOPED_TRACE(c.what);
        const taken_line dos = take_in_looks(c.input, c.input.size(), c.max_kept);
        EXPECT_EQ(dos.text, c.text);
        EXPECT_EQ(dos.echo, c.dos_echo);
        EXPECT_EQ(dos.taken, c.input.size());
        const taken_line shown = take_in_looks(c.input, 1, c.max_kept, true);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.echo, c.terminal_echo);
    }
}

// Every capacity against a text of 16 bytes: capacity - 1, at most 15.
TEST(RedirectedLine, KeepsCapacityLessOneAtMostTheText) {
    for (int capacity = 0; capacity < 256; ++capacity) {
        const int expected = capacity == 0 ? 0 : std::min(capacity, 16) - 1;
        EXPECT_EQ(kept_at_most(static_cast<std::uint8_t>(capacity), 16), expected) << capacity;
    }
    static_assert(kept_at_most(255, 255) == 254 && kept_at_most(1, 16) == 0);
}

TEST(RedirectedLine, WithoutEchoShowsNothing) {
    std::uint8_t text[15] = {};
    redirected_line line(text, 15, nullptr);
    const std::string input = "1\b2/3\r\n";
    EXPECT_EQ(line.take(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()),
              input.size());
    EXPECT_EQ(line.end(), line_end::cr);
    EXPECT_EQ(line.finish(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), 3), "2/3");
    // After its end a line takes nothing more.
    EXPECT_EQ(line.take(reinterpret_cast<const std::uint8_t*>("\n"), 1), 0u);
}

// --- the options ----------------------------------------------------------------

std::vector<std::string> pieces;
void keep_piece(const char* bytes, std::size_t size) { pieces.emplace_back(bytes, size); }

// An argument longer than the room: quoted whole, once, in pieces that fill
// the room as far as whole pieces of the quoting go, for a console to
// convert each whole.
TEST(OptionsModule, RefusalOfAnyLengthGoesOutWholeInPiecesOfTheRoom) {
    for (const std::size_t length : std::vector<std::size_t>{0, 1, 474, 475, 476, 500, 511, 512, 513,
                                                              1024, 4096, 100000}) {
        for (const bool crlf : {false, true}) {
            SCOPED_TRACE(testing::Message() << length << (crlf ? " CR LF" : " LF"));
            // Characters of 1, 4 (quoted \033) and 3 bytes, so pieces end
            // at every place of a character.
            std::string argument;
            std::string quoted;
            for (std::size_t i = 0; argument.size() < length; ++i) {
                static const char* const bytes[] = {"a", "\x1b", "\xe2\x82\xac"};
                static const char* const forms[] = {"a", "\\033", "\xe2\x82\xac"};
                argument += bytes[i % 3];
                quoted += forms[i % 3];
            }
            pieces.clear();
            write_refusal(argument.c_str(), crlf, keep_piece);
            std::string whole;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const std::string& piece = pieces[i];
                EXPECT_LE(piece.size(), refusal_room);
                // Only a piece that the next would not fit into ends early.
                if (i + 1 < pieces.size()) EXPECT_GT(piece.size() + 4, refusal_room);
                // Each ends between characters and between escapes.
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
                for (std::size_t at = 0; at < piece.size();) {
                    const std::uint8_t length = bytes[at] < 0x80 ? 1 : utf8_length(bytes + at, piece.size() - at);
                    ASSERT_NE(length, 0) << "a character cut at " << at << " of piece " << i;
                    at += length;
                }
                // The argument has no backslash of its own: one is an escape's.
                for (const char* cut : {"\\", "\\0", "\\03"}) {
                    EXPECT_FALSE(piece.ends_with(cut)) << "an escape cut in piece " << i;
                }
                whole += piece;
            }
            const std::string end = crlf ? "\r\n" : "\n";
            EXPECT_EQ(whole, "compleanno: argomento non valido: '" + quoted +
                                 "' (vedi compleanno --help)" + end);
        }
    }
}

TEST(OptionsModule, AnswersInTheirTextsForEachStyle) {
    for (const option_style style : {option_style::posix, option_style::windows}) {
        const bool windows = style == option_style::windows;
        EXPECT_EQ(answer_text(option_asked::refused, style, 0), nullptr);
        EXPECT_NE(answer_text(option_asked::version, style, 0), nullptr);
        EXPECT_EQ(answer_text(option_asked::version, style, 1), nullptr);
        ASSERT_NE(answer_text(option_asked::help, style, 2), nullptr);
        EXPECT_EQ(answer_text(option_asked::help, style, 3), nullptr);
        EXPECT_EQ(std::string(answer_text(option_asked::help, style, 0)),
                  windows ? "Uso: compleanno [/? | -h | --help | -V | --version]\n$"
                          : "Uso: compleanno [-h | --help | -V | --version]\n$");
        EXPECT_EQ(std::string(answer_text(option_asked::help, style, 2)),
                  windows ? "Per saperne di piu': README.txt\n$" : "Per saperne di piu': man compleanno\n$");
        EXPECT_EQ(std::string(answer_text(option_asked::help, style, 1)).substr(0, 10), "\nChiede la");
    }
}

// --- the output buffer ------------------------------------------------------------

std::vector<std::size_t> writes;
void count_write(const char*, std::size_t size) { writes.push_back(size); }

TEST(OutputBuffer, WritesOnlyWhenFullAndStartsAgainEmpty) {
    for (const std::size_t size : {0, 1, 511, 512, 513, 1024, 1025}) {
        SCOPED_TRACE(size);
        static output_buffer<count_write> output;
        output.used() = 0;
        writes.clear();
        const std::string bytes(size, 'x');
        output.put(bytes.data(), bytes.size());
        const std::size_t full = size == 0 ? 0 : (size - 1) / 512;
        EXPECT_EQ(writes, std::vector<std::size_t>(full, 512));
        EXPECT_EQ(output.used(), size - 512 * full);
        EXPECT_EQ(output.ends_within_line(), size > 0);
        output.put_text("\n$");
        EXPECT_FALSE(output.ends_within_line());
        // Written out whole, and only when it holds something.
        output.flush();
        output.flush();
        EXPECT_EQ(writes.size(), full + (size == 512 || size == 1024 ? 2 : 1));
        EXPECT_EQ(writes.back(), size % 512 + 1);
        EXPECT_EQ(output.used(), 0u);
    }
    static_assert(dollar_text_size("abc$") == 3 && dollar_text_size("$") == 0);
}

}  // namespace
