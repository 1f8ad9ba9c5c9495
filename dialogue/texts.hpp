// The dialogue's fixed texts. Each ends with '$', where display_string
// stops; none holds a '$' of its own.
#pragma once

#include "dialogue/run_frame.hpp"

inline constexpr auto msg_newline = make_fixed_text("\r\n$");
inline constexpr auto msg_prompt = make_fixed_text("Dammi la tua data di nascita (gg/mm/aaaa): $");
inline constexpr auto msg_result_head = make_fixed_text("Il tuo prossimo compleanno ($");
inline constexpr auto msg_result_mid = make_fixed_text(" anni) e' tra $");
inline constexpr auto msg_result_tail = make_fixed_text(" giorni: auguri!$");
