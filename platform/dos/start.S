// SPDX-License-Identifier: MIT
// The first bytes of COMPLEAN.COM, at offset 0x100 of its segment.
//
// DOS enters a .COM program with CS = DS = ES = SS, SP near the top of the
// segment or of a smaller block, and the direction flag undefined. Before
// any C++ runs this code makes sure the machine can run it and establishes
// what the compiler assumes of its environment:
//  - the CPU is a 386 or later. The compiled code is 32-bit code behind
//    operand-size prefixes, which an 8086 or a 286 takes for other
//    instructions and hangs on, so the test comes first and is itself 8086
//    code, and so is the way out when it fails;
//  - the stack has room below SP above the records (.bss): given less than
//    64 KiB, DOS puts SP at the top of the smaller block, and zeroing the
//    records or running the program would then write over the stack or
//    past the block. This too is checked before anything is written;
//  - DF is clear, so string instructions count upwards;
//  - ESP is SP zero-extended: the compiled code addresses the stack through
//    ESP, and stale upper bits would point outside the segment (the DOS
//    services clear them again after each call, see services.cpp);
//  - the records past the end of the file (.bss) are zero, as C++ promises
//    for a static record: DOS does not clear memory past the file image.
// Then it runs into dos_main, which ends the process itself: the linker
// script places that function right after these bytes, and checks it.

// The statuses of the two refusals, documented with the others in the
// README and the manual page.
    .set no_386_status, 69
    .set no_room_status, 71

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    // FLAGS bits 12 to 15 (IOPL, NT and a reserved bit): an 8086 always
    // reads all four as set, a 286 in real mode always as clear, and a 386
    // lets IOPL and NT be set while bit 15 stays clear. So they are set,
    // read back and DOS's flags given back; a 386 is one whose bit 15 reads
    // clear and any of the other three set.
    pushf
    pushf
    popw %ax
    // Global, as the next one, for the test that plays an older CPU by
    // changing the instruction.
    .globl __flags_set
__flags_set:
    orb $0xF0, %ah
    pushw %ax
    popf
    pushf
    popw %ax
    popf
    movw $no_386_text, %dx
    movb $no_386_status, %bl
    .globl __flags_kept
__flags_kept:
    andb $0xF0, %ah
    jz refuse
    js refuse
    // SP no lower than the records' end plus the room the linker script
    // keeps for the stack.
    movw $no_room_text, %dx
    movb $no_room_status, %bl
    cmpw $__stack_floor, %sp
    jae run
    // A refusal: the text at DX, then the end of the process with the
    // status in BL. Here, within a short jump of both tests: the 8086 knows
    // no conditional jump further than 127 bytes.
refuse:
    movb $0x09, %ah
    int $0x21
    xchgw %ax, %bx
    movb $0x4C, %ah
    int $0x21
run:
    cld
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_size, %cx
    xorw %ax, %ax
    rep stosb
    .globl __start_end
__start_end:

    // Each text starts with a line break, as the program's own output does.
    .section .rodata.start, "a"
no_386_text:
    .ascii "\r\nErrore: serve almeno un processore 386$"
no_room_text:
    .ascii "\r\nErrore: memoria insufficiente$"
