// What every stage of a run needs of the run frame: printing a fixed text
// and ending the run. Kept apart from the rest of the dialogue so that the
// date entry and the calendar can use it without seeing anything else.
#pragma once

#include <cstddef>
#include <cstdint>

// A fixed text as print_text takes it: its characters and the '$' after
// them, without the C terminator of the literal it is written as. Nothing
// reads past the '$', so the NUL would be a byte of every text spent for
// nothing in the DOS program. An aggregate, so that the compiler keeps the
// texts with the other read-only data.
template <std::size_t size>
struct fixed_text {
    char characters[size];

    constexpr operator const char*() const { return characters; }
};

// Not defined: reached only while a text is built at compile time, it
// makes a text without exactly one '$', at its end, fail to compile.
void fixed_text_must_end_with_its_only_dollar();

// The fixed text of a literal "...$": every character but the NUL.
template <std::size_t literal_size>
consteval fixed_text<literal_size - 1> make_fixed_text(const char (&literal)[literal_size]) {
    fixed_text<literal_size - 1> text{};
    for (std::size_t i = 0; i + 1 < literal_size; ++i) {
        if ((literal[i] == '$') != (i + 2 == literal_size)) {
            fixed_text_must_end_with_its_only_dollar();
        }
        text.characters[i] = literal[i];
    }
    return text;
}

// The code the run ends with; set by whichever stage ends it.
extern std::uint8_t exit_status;

// Shows one '$'-terminated text.
void print_text(const char* text);

// Ends the run with exit_status. Every run ends here, exactly once.
[[noreturn]] void end_run();

