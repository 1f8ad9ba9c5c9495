// The dialogue's fixed texts. Each ends with '$', where display_string
// stops; none holds a '$' of its own.
#pragma once

#include "dialogue/run_frame.hpp"

inline constexpr fixed_text msg_newline = "\r\n$";
inline constexpr fixed_text msg_prompt = "Dammi la tua data di nascita (gg/mm/aaaa): $";
inline constexpr fixed_text msg_result_head = "Il tuo prossimo compleanno ($";
inline constexpr fixed_text msg_result_mid = " anni) e' tra $";
inline constexpr fixed_text msg_result_tail = " giorni: auguri!$";
