// SPDX-License-Identifier: MIT
// CASE.COM: the two steps around each COMPLEAN.COM run of a DOSBox-X
// batch, so that one boot runs many cases. The first letter of the
// command tail says which:
//   D YYYYMMDD  sets the DOS clock to that day at 12:00, so that no case
//               crosses a midnight; ends with 0, or 1 when DOS refuses the
//               date;
//   S           writes the return code of the program that ran last, as
//               DOS keeps it (INT 21h 4Dh), in decimal to standard output.
// 8086 code only: it runs on every CPU type the test boots, the 8086
// among them.

    .arch i8086
    .code16
    .text
    .globl _start
_start:
    cld
    movw $0x82, %si
    lodsb
    cmpb $'D', %al
    je set_date
    cmpb $'S', %al
    je write_status
    movb $2, %al
    jmp end_with_al

set_date:
    inc %si
    movb $4, %cl
    call read_decimal
    pushw %bx
    movb $2, %cl
    call read_decimal
    pushw %bx
    movb $2, %cl
    call read_decimal
    popw %ax
    movb %al, %dh
    movb %bl, %dl
    popw %cx
    pushw %cx
    pushw %dx
    movb $0x2D, %ah
    movw $0x0C00, %cx
    xorw %dx, %dx
    int $0x21
    popw %dx
    popw %cx
    movb $0x2B, %ah
    int $0x21
    // AL is 0 for a date taken, FFh for one refused.
    andb $1, %al
    jmp end_with_al

// BX = the CL decimal digits at SI, SI past them.
read_decimal:
    xorw %bx, %bx
    xorb %ch, %ch
next_digit:
    movw %bx, %ax
    movw $10, %bx
    mulw %bx
    movw %ax, %bx
    lodsb
    subb $'0', %al
    xorb %ah, %ah
    addw %ax, %bx
    loop next_digit
    ret

write_status:
    movb $0x4D, %ah
    int $0x21
    // The digits of AL, last first, then written in order.
    movw $digits_end, %di
    movb $10, %cl
next_status_digit:
    xorb %ah, %ah
    divb %cl
    addb $'0', %ah
    dec %di
    movb %ah, (%di)
    testb %al, %al
    jnz next_status_digit
    movw $digits_end, %cx
    subw %di, %cx
    movw %di, %dx
    movw $1, %bx
    movb $0x40, %ah
    int $0x21
    xorb %al, %al

end_with_al:
    movb $0x4C, %ah
    int $0x21

    // Room for the three digits of a byte.
digits:
    .ascii "000"
digits_end:
