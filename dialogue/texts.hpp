// The dialogue's fixed texts. Each ends with '$', where display_string
// stops; none holds a '$' of its own.
#pragma once

inline constexpr char msg_newline[] = "\r\n$";
inline constexpr char msg_prompt[] = "Dammi la tua data di nascita (gg/mm/aaaa): $";
inline constexpr char msg_result_head[] = "Il tuo prossimo compleanno ($";
inline constexpr char msg_result_mid[] = " anni) e' tra $";
inline constexpr char msg_result_tail[] = " giorni: auguri!$";
