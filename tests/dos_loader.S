// SPDX-License-Identifier: MIT
// LOADER.COM: runs COMPLEAN.COM under DOSBox in a state that DOSBox alone
// never gives it, and ends with the child's return code (or 255 when DOS
// refuses to run it). The first letter of the command tail says how:
//   D       the direction flag set at the child's entry;
//   E       every INT 21h handing back ESP with a non-zero upper half, as a
//           resident program chained into INT 21h may do;
//   S hhhh  the child loaded and entered by hand with SP = hhhh (four hex
//           digits), as DOS does when it gives the program a block of less
//           than 64 KiB;
//   other   an ordinary EXEC.
// Standard input and output are inherited, so the batch file's
// redirections reach the child. Test code for DOSBox: it relies on DOSBox
// keeping SS:SP across EXEC, and uses 386 instructions freely.

    .code16
    .text
    .globl _start
_start:
    cld
    // A .COM owns all memory; EXEC needs some of it back.
    movw $0x1000, %bx
    movb $0x4A, %ah
    int $0x21
    // The 128 KiB past the memory control block that now follows this
    // program, where DOS puts the child's environment and the child, filled
    // with 0xFF: a child that reads what it has not written (a local at the
    // wrong address, say) cannot find there what an earlier run of the
    // same case left. Two segments, as DI wraps at 64 KiB.
    movw %cs, %dx
    addw $0x1001, %dx
    movw $0xFFFF, %ax
    movb $2, %bl
fill_segment:
    movw %dx, %es
    xorw %di, %di
    movw $0x8000, %cx
    rep stosw
    addw $0x1000, %dx
    decb %bl
    jnz fill_segment
    movw %cs, exec_block + 4
    movw %cs, exec_block + 8
    movw %cs, exec_block + 12
    movb 0x82, %al
    cmpb $'D', %al
    je with_direction_flag
    cmpb $'E', %al
    je with_esp_hook
    cmpb $'S', %al
    je with_low_sp
    call exec_child
    jmp end_with_child_code

with_direction_flag:
    std
    call exec_child
    cld
    jmp end_with_child_code

with_esp_hook:
    movw $0x3521, %ax
    int $0x21
    movw %bx, old_int21
    movw %es, old_int21 + 2
    movw $0x2521, %ax
    movw $esp_hook, %dx
    int $0x21
    call exec_child
    pushf
    pushw %ds
    lds %cs:old_int21, %dx
    movw $0x2521, %ax
    int $0x21
    popw %ds
    popf
    jmp end_with_child_code

// Chains to DOS, then adds 64 KiB to ESP: SP, all a 16-bit return looks
// at, is unchanged, the upper half is not zero. The flags DOS gave back
// are kept (LEA changes none, RETF 2 drops the caller's).
esp_hook:
    pushf
    lcall *%cs:old_int21
    leal 0x10000(%esp), %esp
    lretw $2

with_low_sp:
    movw $0x84, %si
    movw $4, %cx
next_digit:
    lodsb
    subb $'0', %al
    cmpb $9, %al
    jbe add_digit
    subb $'A' - '0' - 10, %al
add_digit:
    shlw $4, %bx
    orb %al, %bl
    loop next_digit
    movw %bx, child_sp
    // Function 4B01h loads the child and comes back without running it.
    // Its end is to come back to child_ended: that address goes into the
    // child's PSP, where DOS takes it from when the child ends.
    movw $0x4B01, %ax
    call exec_with_ax
    jc end_refused
    movw exec_block + 0x14, %ax
    movw %ax, %es
    movw $child_ended, %es:0x0A
    movw %cs, %es:0x0C
    cli
    movw %ax, %ss
    movw child_sp, %sp
    sti
    movw %ax, %ds
    ljmp *%cs:exec_block + 0x12
child_ended:
    clc
    jmp end_with_child_code

// EXEC COMPLEAN.COM: CF set when DOS refuses. DS and ES made CS again
// after it.
exec_child:
    movw $0x4B00, %ax
exec_with_ax:
    movw $child_name, %dx
    pushw %cs
    popw %es
    movw $exec_block, %bx
    int $0x21
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    ret

end_with_child_code:
    pushw %cs
    popw %ds
    jc end_refused
    movb $0x4D, %ah
    int $0x21
    movb $0x4C, %ah
    int $0x21
end_refused:
    movw $0x4CFF, %ax
    int $0x21

child_name:
    .asciz "COMPLEAN.COM"
empty_tail:
    .byte 0, 13
    .balign 2
// Environment, command tail, the two FCBs; for 4B01h the child's SS:SP and
// CS:IP come back after them.
exec_block:
    .word 0
    .word empty_tail, 0
    .word 0x5C, 0
    .word 0x6C, 0
    .word 0, 0, 0, 0
old_int21:
    .word 0, 0
child_sp:
    .word 0
