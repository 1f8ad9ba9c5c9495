// The four services on MS-DOS: each one call on INT 21h.
//
// Real mode with CS = DS = ES = SS: a near pointer is the offset the
// services expect in DX, and every record the program owns lies below 64 KiB.

#include "platform/services.hpp"

namespace {

struct dos_result {
    std::uint16_t cx;
    std::uint16_t dx;
};

// The one way into DOS: function in AH, AL and DX as given (AL matters to
// 4Ch only), and CX and DX as the function leaves them. AH and DX are loaded
// inside the asm with 16-bit moves: the compiler believes it writes 32-bit
// code and would use 32-bit moves, which in 16-bit code take an operand-size
// prefix and two more bytes of immediate. The memory clobber is there
// because DOS reads the texts and fills the line buffer.
template <std::uint8_t function>
inline dos_result call_dos(std::uint16_t dx_in, std::uint8_t al = 0) {
    std::uint16_t cx;
    std::uint16_t dx;
    asm volatile("movb %[function], %%ah\n\t"
                 "movw %w[dx_in], %%dx\n\t"
                 "int $0x21"
                 : "+a"(al), "=c"(cx), "=d"(dx)
                 : [function] "i"(function), [dx_in] "ri"(dx_in)
                 : "memory", "cc");
    return dos_result{cx, dx};
}

inline std::uint16_t offset_of(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace

// Function 09h: writes up to the first '$'.
void display_string(const char* text) { call_dos<0x09>(offset_of(text)); }

// Function 0Ah: DOS reads the capacity byte, stores at most capacity - 1
// characters and the carriage return in the text, and their count. Nothing
// past the record is written as long as capacity is no more than the 16
// bytes of text, which the caller sets. DOSBox takes one character more
// (and then refuses the carriage return), which still lands inside the
// text; the caller holds a count above 15 to 15 before it writes the '$'.
void buffered_keyboard_input(line_buffer_record& buffer) {
    static_assert(sizeof buffer.text == 16);
    call_dos<0x0A>(offset_of(&buffer));
}

// Function 2Ah: CX the year, DH the month, DL the day (AL, the day of the
// week, is not used).
system_date get_system_date() {
    const dos_result r = call_dos<0x2A>(0);
    return system_date{r.cx, static_cast<std::uint8_t>(r.dx >> 8),
                       static_cast<std::uint8_t>(r.dx)};
}

// Function 4Ch: ends the process with AL as its return code.
void terminate_with_return_code(std::uint8_t code) {
    call_dos<0x4C>(0, code);
    __builtin_unreachable();
}
