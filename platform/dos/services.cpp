// SPDX-License-Identifier: MIT
// The four services on MS-DOS: each one call on INT 21h.
//
// Real mode with CS = DS = ES = SS: a near pointer is the offset the
// services expect in DX, and every record the program owns lies below 64 KiB.

#include "platform/services.hpp"

namespace {

// The one INT 21h of the services that come back, and after it ESP made SP
// zero-extended again. The compiled code addresses its locals through
// 32-bit (%esp), while DOS, a resident program or an interrupt handler
// chained into INT 21h may hand back a non-zero upper half: a 386 in real
// mode faults on an offset past 64 KiB. So every call re-establishes it,
// as real-mode boot code does after each BIOS call. One copy, reached by a
// 16-bit near call (3 bytes a site), costs less than the 4 bytes of the
// movzwl at each of the sixteen sites.
asm(".pushsection .text.int21, \"ax\"\n"
    "int21:\n\t"
    "int $0x21\n\t"
    "movzwl %sp, %esp\n\t"
    "retw\n"
    ".popsection");

// The one way into DOS for the functions that take a near pointer in DX:
// function in AH, DX the pointer; AX and DX are taken as changed (09h gives
// back AL), every other register as kept. AH and DX are loaded inside the
// asm with 16-bit moves: the compiler believes it writes 32-bit code and
// would use 32-bit moves, which in 16-bit code take an operand-size prefix
// and two more bytes of immediate. AX is an early-clobber output, so that
// the pointer never sits in it when AH is loaded. The memory clobber is
// there because DOS reads the texts and fills the line buffer. "asm inline"
// tells the compiler that these three instructions are small: each call
// site then holds them (8 bytes) in place of a call to a function that
// holds them.
template <std::uint8_t function>
inline void call_dos(const void* dx_in) {
    std::uint16_t ax;
    std::uint16_t dx;
    asm inline volatile("movb %[function], %%ah\n\t"
                        "movw %w[dx_in], %%dx\n\t"
                        "callw int21"
                        : "=&a"(ax), "=d"(dx)
                        : [function] "i"(function), [dx_in] "ri"(dx_in)
                        : "memory", "cc");
}

}  // namespace

// Function 09h: writes up to the first '$'.
void display_string(const char* text) { call_dos<0x09>(text); }

// Function 0Ah: DOS reads the capacity byte, stores at most capacity - 1
// characters and the carriage return in the text, and their count. Nothing
// past the record is written as long as capacity is no more than the 16
// bytes of text, which the caller sets. DOSBox takes one character more
// (and then refuses the carriage return), which still lands inside the
// text; the caller holds a count above 15 to 15 before it writes the '$'.
void buffered_keyboard_input(line_buffer_record& buffer) {
    static_assert(sizeof buffer.text == 16);
    call_dos<0x0A>(&buffer);
}

// Function 2Ah: CX the year, DH the month, DL the day (AL, the day of the
// week, is not used). Through the same INT 21h as the others.
system_date get_system_date() {
    std::uint16_t ax;
    std::uint16_t cx;
    std::uint16_t dx;
    asm inline volatile("movb $0x2A, %%ah\n\t"
                        "callw int21"
                        : "=a"(ax), "=c"(cx), "=d"(dx)
                        :
                        : "cc");
    return system_date{cx, static_cast<std::uint8_t>(dx >> 8),
                       static_cast<std::uint8_t>(dx)};
}

// Function 4Ch: ends the process with AL as its return code. AH is written
// here, so AX is an in/out operand, not an input the asm may not change.
// It never comes back, so nothing follows the INT 21h.
void terminate_with_return_code(std::uint8_t code) {
    std::uint16_t ax = code;
    asm volatile("movb $0x4C, %%ah\n\t"
                 "int $0x21"
                 : "+a"(ax));
    __builtin_unreachable();
}
