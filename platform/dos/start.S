// The first bytes of COMPLEAN.COM, at offset 0x100 of its segment.
//
// DOS enters a .COM program with CS = DS = ES = SS, SP near the top of the
// segment and the direction flag undefined. Before any C++ runs this code
// establishes what the compiler assumes of its environment:
//  - DF is clear, so string instructions count upwards;
//  - ESP is SP zero-extended: the compiled code addresses the stack through
//    ESP, and stale upper bits would point outside the segment;
//  - the records past the end of the file are zero (line_buffer after its
//    capacity byte, and .bss): DOS does not clear memory past the file
//    image, and a record left over from an earlier program would hold its
//    values.
// Then it runs into run_dialogue, which ends the process itself: the linker
// script places that function right after these bytes, and checks it.

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    movw $__file_end, %di
    movw $__zero_size, %cx
    xorw %ax, %ax
    rep stosb
    .globl __start_end
__start_end:
