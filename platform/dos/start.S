// The first bytes of COMPLEAN.COM, at offset 0x100 of its segment.
//
// DOS enters a .COM program with CS = DS = ES = SS, SP near the top of the
// segment and the direction flag undefined. Before any C++ runs this code
// establishes what the compiler assumes of its environment:
//  - DF is clear, so string instructions count upwards;
//  - ESP is SP zero-extended: the compiled code addresses the stack through
//    ESP, and stale upper bits would point outside the segment;
//  - the records past the end of the file (.bss) are zero, as C++ promises
//    for a static record: DOS does not clear memory past the file image.
// Then it runs into dos_main, which ends the process itself: the linker
// script places that function right after these bytes, and checks it.

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_size, %cx
    xorw %ax, %ax
    rep stosb
    .globl __start_end
__start_end:
