// SPDX-License-Identifier: MIT
#include "tests/run_cases.hpp"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

// Turns the text table of whole runs into checked run_case records, and composes the bytes a
// service must write. The reader gathers each case's lines into a block, and made() resolves that
// block into one expectation per service, filling defaults only where the input settles them. A
// broken format or a service's own rule ends the reading with an exception naming path and line.
// The runners' table is compiled in and parsed on first use; a failure there is kept as text. A
// service's number is at once its place in this array, its bit in a mask and its index in
// expected, so the orders must agree.
const char* const names[service_count] = {"double",  "pipe", "wine-pipe", "terminal",
                                          "console", "page", "dosbox",    "dosbox-x"};

unsigned bit(service s) { return 1U << static_cast<unsigned>(s); }

const unsigned piped = bit(service::pipe) | bit(service::wine_pipe);
const unsigned typed = bit(service::terminal) | bit(service::console) | bit(service::page);
const unsigned dos = bit(service::dosbox) | bit(service::dosbox_x);
// The eight low bits, 255; adding a service means raising service_count along with the enum and
// names.
const unsigned all = (1U << service_count) - 1;

const std::string prompt = "Dammi la tua data di nascita (gg/mm/aaaa): ";

// Being noreturn, it lets callers use a value right after the check that would have failed, with
// no return of their own.
[[noreturn]] void fail(const std::string& path, int line, const std::string& why) {
    throw std::runtime_error(path + ":" + std::to_string(line) + ": " + why);
}

// A service or a group, as "for" names it; 0 for none.
unsigned services_named(const std::string& word) {
    if (word == "piped") return piped;
    if (word == "typed") return typed;
    if (word == "dos") return dos;
    if (word == "all") return all;
    // A single name gives one bit: "terminal" is at index 3, so 8. No service has an empty mask,
    // which leaves 0 free to mean unknown.
    for (unsigned s = 0; s < service_count; ++s) {
        if (word == names[s]) return 1U << s;
    }
    return 0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value in double quotes with C's escapes; \xHH takes exactly two digits.
std::optional<std::string> unquoted(const std::string& value) {
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    std::string bytes;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') return std::nullopt;
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A backslash just before the closing quote has nothing to escape: in the three characters
        // "\" i is 1, and 1 + 2 reaches the size.
        if (i + 2 >= value.size()) return std::nullopt;
        const char e = value[++i];
        switch (e) {
            case 'r': bytes += '\r'; break;
            case 'n': bytes += '\n'; break;
            case 't': bytes += '\t'; break;
            case 'b': bytes += '\b'; break;
            case 'a': bytes += '\a'; break;
            // One NUL, not the start of an octal escape: \012 gives NUL, then the characters 1 and
            // 2.
            case '0': bytes += '\0'; break;
            case '\\': bytes += '\\'; break;
            case '"': bytes += '"'; break;
            case 'x': {
                // Here i is on the x, and both digits must come before the closing quote: "\x4"
                // has size 5 with x at 2, so it is refused.
                if (i + 3 >= value.size()) return std::nullopt;
                const int high = hex_digit(value[i + 1]);
                const int low = hex_digit(value[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return bytes;
}

bool printable_ascii(const std::string& bytes) {
    for (const char c : bytes) {
        // Bytes from 0x80 up fail whichever way char is signed: negative they are below 0x20,
        // otherwise above 0x7E. An empty string passes.
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

bool is_date(const std::string& date) {
    // Shape and digits are checked first, so that the stoi calls below can neither throw nor
    // overflow.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9') return false;
    }
    const int year = std::stoi(date.substr(0, 4));
    const int month = std::stoi(date.substr(5, 2));
    const int day = std::stoi(date.substr(8, 2));
    return year >= 1980 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The DOS clock ends with 2099, and the cases of the other targets keep to
// its range; the Linux program's clock, 64 bits wide, goes on, and so do
// the cases for it alone (and for the test double).
bool within_dos_range(const std::string& date) { return std::stoi(date.substr(0, 4)) <= 2099; }
const unsigned linux_services = bit(service::test_double) | bit(service::pipe) | bit(service::terminal);

// A block as read: the value of each key, and the line it is on.
struct block {
    // The line of the block's "case", which also stands in for a key the block lacks.
    int line = 0;
    // The raw text after the key, with quotes and escapes still in place.
    std::map<std::string, std::string> values;
    std::map<std::string, int> lines;
};

// Checks what a service needs of the input; empty when it takes it.
std::string refusal(service s, const std::string& input) {
    if (s == service::dosbox || s == service::dosbox_x) {
        const std::size_t end = input.find_first_of("\r\n");
        // The first line end must be a CR and also the last byte: "15/06/1990\r" has it at 10 with
        // size 11, while "\r\n" at the end fails the size test.
        if (end == std::string::npos || end + 1 != input.size() || input[end] != '\r') {
            return "a DOS line ends with one CR, and has no other line end";
        }
        if (end > 15) return "a DOS line holds at most 15 bytes before its CR";
        return "";
    }
    // The double and the pipes take any bytes, so only typed services go on to be split into keys.
    if ((bit(s) & typed) == 0) return "";
    const std::vector<std::string> keys = typed_keys(input);
    // LF counts as an end on the terminal alone; elsewhere it is still refused in mid-line by the
    // loop below.
    const auto ends = [s](const std::string& key) {
        return key == "\r" || key == "\x04" || (key == "\n" && s == service::terminal);
    };
    if (keys.empty() || !ends(keys.back())) {
        return std::string("a line typed on the ") + names[static_cast<unsigned>(s)] +
               " ends with Enter or Ctrl-D" + (s == service::terminal ? " or Ctrl-J" : "");
    }
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
        const std::string& key = keys[k];
        if (ends(key) || key == "\n") return "a key ends the line before its last";
        // Keys the terminal driver takes for itself, the console's Ctrl-C,
        // and what is no key on the console (a lone ESC, bytes of a code
        // page the test does not fix).
        if (s == service::terminal && key.size() == 1 &&
            std::string("\x03\x1c\x1a\x13\x11\x16\x0f").find(key[0]) != std::string::npos) {
            return "the terminal takes this key for itself";
        }
        if (s == service::console) {
            if (key == "\x03" || key == "\x1b") return "no such key on the console";
            for (const char c : key) {
                // The cast matters: where char is signed, a byte from 0x80 up would compare as
                // negative and slip through.
                if (static_cast<unsigned char>(c) >= 0x80) return "a key of the console's code page";
            }
        }
    }
    return "";
}

// Needs a block that holds "case", which run_cases_of ensures by storing that key as it opens the
// block. Required keys are checked before they are dereferenced, and the services are settled
// before the loop that fills their expectations.
run_case made(const block& b, const std::string& path) {
    const auto value = [&](const std::string& key) -> const std::string* {
        const auto found = b.values.find(key);
        return found == b.values.end() ? nullptr : &found->second;
    };
    const auto line_of = [&](const std::string& key) {
        const auto found = b.lines.find(key);
        return found == b.lines.end() ? b.line : found->second;
    };
    // An absent key gives nullopt, for the caller to default; a key that is present but malformed
    // throws instead.
    const auto bytes = [&](const std::string& key) -> std::optional<std::string> {
        const std::string* v = value(key);
        if (v == nullptr) return std::nullopt;
        std::optional<std::string> text = unquoted(*v);
        if (!text) fail(path, line_of(key), key + ": not a quoted string with C's escapes");
        return text;
    };
    const auto number = [&](const std::string& key) -> std::optional<int> {
        const std::string* v = value(key);
        if (v == nullptr) return std::nullopt;
        // At most three digits reach stoi, so it cannot overflow; 255 passes and 256 fails.
        if (v->empty() || v->size() > 3 || !printable_ascii(*v) ||
            v->find_first_not_of("0123456789") != std::string::npos || std::stoi(*v) > 255) {
            fail(path, line_of(key), key + ": a status is 0 to 255");
        }
        return std::stoi(*v);
    };

    run_case c;
    c.file = path;
    c.line = b.line;
    c.name = *value("case");
    for (const char* key : {"date", "for", "input", "says", "status"}) {
        if (value(key) == nullptr) fail(path, b.line, std::string("the case has no ") + key);
    }
    c.date = *value("date");
    if (!is_date(c.date)) fail(path, line_of("date"), "date: YYYY-MM-DD, 1980 to 9999");
    std::string word;
    // The added space ends the last word, so the loop needs no extra step after it.
    const std::string list = *value("for") + " ";
    for (const char ch : list) {
        if (ch != ' ') {
            word += ch;
            continue;
        }
        if (word.empty()) continue;
        const bool taken_away = word[0] == '-';
        const unsigned named = services_named(taken_away ? word.substr(1) : word);
        if (named == 0) fail(path, line_of("for"), "for: no service or group " + word);
        // Words apply from left to right: "all -dos" is 255 without 192, leaving 63, while "-dos
        // all" ends with 255 again.
        c.services = taken_away ? c.services & ~named : c.services | named;
        word.clear();
    }
    if (c.services == 0) fail(path, line_of("for"), "for: no service left");
    // One service outside the Linux set is enough to fail: "piped" is 6, and taking away double,
    // pipe and terminal (11) leaves 4, the Wine pipe.
    if (!within_dos_range(c.date) && (c.services & ~linux_services) != 0) {
        fail(path, line_of("date"), "date: after 2099 only for double, pipe and terminal");
    }
    c.input = *bytes("input");

    // The defaults, each only where the input makes it plain.
    const std::string line = c.input.substr(0, c.input.find_first_of("\r\n"));
    // Plain covers the line without its end; a backspace, an escape or a non-ASCII byte makes it
    // false, and the case must then spell out what it needs.
    const bool plain = printable_ascii(line);
    const std::optional<std::string> kept = bytes("kept");
    if (kept) {
        c.kept = *kept;
    } else if (plain) {
        // A plain line of 20 bytes keeps its first 15; a shorter one is kept whole.
        c.kept = line.substr(0, 15);
    }
    if (c.kept.size() > 15) fail(path, line_of("kept"), "kept: at most 15 bytes");
    const std::optional<std::string> echo = bytes("echo");
    const std::optional<std::string> shown = bytes("shown");
    const bool kept_known = kept || plain;
    // A plain line has no backspace, so that test matters only when kept was given: the echo then
    // cannot be taken from kept.
    const bool echo_known = echo || (kept_known && line.find('\b') == std::string::npos);
    // A typed line over 15 bytes needs its own "shown", even though kept and echo still have
    // defaults for it.
    const bool shown_known = shown || (plain && line.size() <= 15);
    const std::string says = *bytes("says");
    const int status = *number("status");

    // Missing defaults are reported only here, for a service that relies on them, so a case for
    // pipes alone may leave "shown" out.
    for (unsigned s = 0; s < service_count; ++s) {
        if ((c.services >> s & 1U) == 0) continue;
        const auto svc = static_cast<service>(s);
        const std::string why = refusal(svc, c.input);
        if (!why.empty()) fail(path, line_of("input"), std::string(names[s]) + ": " + why);
        run_case::expectation& e = c.expected[s];
        const std::string suffix = std::string(".") + names[s];
        // A service's own echo comes first and makes the defaults needless. Otherwise the double
        // takes kept, a typed service shown, and the pipes and DOS the common echo.
        if (const std::optional<std::string> own = bytes("echo" + suffix)) {
            e.echo = *own;
        } else if (svc == service::test_double) {
            if (!kept_known) fail(path, b.line, "double: the case needs its kept line");
            e.echo = c.kept;
        } else if ((bit(svc) & typed) != 0) {
            if (!shown_known) fail(path, b.line, std::string(names[s]) + ": the case needs shown");
            e.echo = shown ? *shown : c.kept;
        } else {
            if (!echo_known) fail(path, b.line, std::string(names[s]) + ": the case needs echo");
            e.echo = echo ? *echo : c.kept;
        }
        // Only the services that differ need a suffixed key; the rest share the plain "says" and
        // "status".
        const std::optional<std::string> own_says = bytes("says" + suffix);
        e.says = own_says ? *own_says : says;
        const std::optional<int> own_status = number("status" + suffix);
        e.status = own_status ? *own_status : status;
    }
    return c;
}

const char* const keys_known[] = {"case", "date", "for", "input", "kept",
                                  "echo", "shown", "says", "status"};

bool known_key(const std::string& key) {
    const std::size_t dot = key.find('.');
    const std::string base = key.substr(0, dot);
    if (dot != std::string::npos) {
        const std::string named = key.substr(dot + 1);
        unsigned one = services_named(named);
        // The second test lets through a single bit: "echo.pipe" has 2 & 1 = 0, but "echo.piped"
        // has 6 & 5 = 4 and is refused as a group.
        return (base == "echo" || base == "says" || base == "status") && one != 0 &&
               (one & (one - 1)) == 0;
    }
    for (const char* k : keys_known) {
        if (base == k) return true;
    }
    return false;
}

}  // namespace

const char* service_name(service s) { return names[static_cast<unsigned>(s)]; }

std::string run_case::output(service s) const {
    const expectation& e = expected[static_cast<unsigned>(s)];
    // Since this text starts with CR LF, back() below has a byte to read; with an empty says it
    // finds the LF and adds nothing.
    std::string out = "\r\n" + prompt + e.echo + "\r\r\n" + e.says;
    // A terminal's screen gets a rejection's line ended, for the shell.
    if ((s == service::terminal || s == service::page) && (out.back() != '\n')) out += "\r\n";
    return out;
}

std::string run_case::where(service s) const {
    return file + ":" + std::to_string(line) + " (" + service_name(s) +
           ") " + name;
}

// Splits without losing or changing a byte: the keys joined again give the input. Each step takes
// at least one byte, so malformed sequences cannot stall the loop.
std::vector<std::string> typed_keys(const std::string& input) {
    std::vector<std::string> keys;
    std::size_t i = 0;
    while (i < input.size()) {
        const auto c = static_cast<unsigned char>(input[i]);
        std::size_t size = 1;
        if (c == 0x1B && i + 1 < input.size() && input[i + 1] == '[') {
            size = 2;
            // Skips parameter bytes up to the final one: ESC [ 3 ~ grows from 2 to 3 at the digit,
            // stops at ~ and ends as 4. With no final byte the rest of the input is one key.
            while (i + size < input.size() &&
                   !(input[i + size] >= 0x40 && input[i + size] <= 0x7E)) {
                ++size;
            }
            if (i + size < input.size()) ++size;
        } else if (c == 0x1B && i + 2 < input.size() && input[i + 1] == 'O') {
            size = 3;
        } else if (c >= 0xC2 && c <= 0xF4) {
            // The lead byte tells the length: 0xC3 means 2, 0xE2 means 3, 0xF0 means 4.
            const std::size_t whole = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            std::size_t continued = 1;
            while (continued < whole && i + continued < input.size() &&
                   (static_cast<unsigned char>(input[i + continued]) & 0xC0) == 0x80) {
                ++continued;
            }
            // A character cut short or broken leaves size at 1, so its lead byte becomes a key
            // alone and the next bytes are looked at afresh.
            if (continued == whole) size = whole;
        }
        keys.push_back(input.substr(i, size));
        i += size;
    }
    return keys;
}

std::vector<run_case> read_run_cases(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    return run_cases_of(in, path);
}

std::vector<run_case> run_cases_of(std::istream& in, const std::string& path) {
    std::vector<run_case> cases;
    std::optional<block> current;
    std::string text;
    int number = 0;
    // Closes the open block, if there is one, so several blank lines in a row do no harm.
    const auto finish = [&] {
        if (current) cases.push_back(made(*current, path));
        current.reset();
    };
    while (std::getline(in, text)) {
        ++number;
        if (text.empty()) {
            finish();
            continue;
        }
        // Only a # in the first column marks a comment, and it does not end the block around it.
        if (text[0] == '#') continue;
        const std::size_t space = text.find(' ');
        const std::string key = text.substr(0, space);
        const std::size_t start = space == std::string::npos ? text.size()
                                                             : text.find_first_not_of(' ', space);
        // Spaces between key and value are dropped, those at the end kept; a key with nothing
        // after it gets an empty value.
        const std::string value = start == std::string::npos ? "" : text.substr(start);
        if (key == "case") {
            // A new "case" closes the one before it even without a blank line between them.
            finish();
            current = block{};
            current->line = number;
        } else if (!current) {
            fail(path, number, "a case begins with \"case\"");
        }
        if (!known_key(key)) fail(path, number, "no such key: " + key);
        // emplace leaves an existing entry alone and reports false, which is how a repeated key is
        // noticed.
        if (!current->values.emplace(key, value).second) fail(path, number, key + " given twice");
        current->lines[key] = number;
    }
    // The last case may end with the stream instead of a blank line.
    finish();
    // An empty table is an error, so that it cannot pass for a run with nothing to fail.
    if (cases.empty()) throw std::runtime_error(path + ": no case");
    return cases;
}

namespace {

struct read_table {
    std::vector<run_case> cases;
    std::string error;
    read_table() {
        try {
            std::istringstream text(
#include "run_cases.inc"
            );
            // Assigned only once the whole text has parsed, so after an error cases is empty
            // rather than partly filled.
            cases = run_cases_of(text, RUN_CASES_FILE);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    }
};

const read_table& table() {
    // Built on the first call and kept until the program ends, which is what lets run_cases_for
    // hand out pointers into it.
    static const read_table read;
    return read;
}

}  // namespace

// The pointers belong to the table and must not be deleted. An empty result may mean a failed
// read, so a runner should look at run_cases_error() too.
std::vector<const run_case*> run_cases_for(service s) {
    std::vector<const run_case*> chosen;
    for (const run_case& c : table().cases) {
        if (c.is_for(s)) chosen.push_back(&c);
    }
    return chosen;
}

// Empty when the table was read; it triggers the reading itself, so it may be called before or
// after run_cases_for.
std::string run_cases_error() { return table().error; }
