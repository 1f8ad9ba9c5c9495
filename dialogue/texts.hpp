// SPDX-License-Identifier: MIT
// Every fixed text the dialogue shows. Each ends with '$', where
// display_string stops; none holds a '$' of its own. The list of separators
// that follows msg_format_error is the date entry's own alphabet
// (separator_set), so that what is shown is what is checked.
#pragma once

#include <cstddef>

// A fixed text as display_string takes it: its characters and the '$'
// after them, without the C terminator of the literal it is written as.
// Nothing reads past the '$', so the NUL would be a byte of every text spent
// for nothing in the DOS program. An aggregate, so that the compiler keeps
// the texts with the other read-only data.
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

inline constexpr auto msg_newline = make_fixed_text("\r\n$");
inline constexpr auto msg_prompt = make_fixed_text("Dammi la tua data di nascita (gg/mm/aaaa): $");
inline constexpr auto msg_format_error =
    make_fixed_text("Errore di formato: i separatori ammessi sono $");
inline constexpr auto msg_month_error =
    make_fixed_text("Errore: il mese deve essere compreso tra 1 e 12$");
inline constexpr auto msg_year_error = make_fixed_text("Errore: l'anno di nascita e' nel futuro$");
inline constexpr auto msg_result_head = make_fixed_text("Il tuo prossimo compleanno ($");
inline constexpr auto msg_result_mid = make_fixed_text(" anni) e' tra $");
inline constexpr auto msg_result_tail = make_fixed_text(" giorni: auguri!$");

static_assert(sizeof msg_prompt == 43 + 1, "the prompt is 43 characters and its '$'");
