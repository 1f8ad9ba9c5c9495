/* SPDX-License-Identifier: MIT */
/* COMPLEAN.COM: a flat image that DOS loads at offset 0x100 of one segment
   and enters at its first byte, so the start-up code comes first, and
   dos_main right after it, where the start-up code ends. The records
   without initial contents (.bss, line_buffer among them) follow the file,
   unwritten; the start-up code zeroes them. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        *(.text.dos_main)
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    __file_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __bss_size = __bss_end - __bss_start;
    /* The lowest SP the start-up code runs the program with: the stack
       needs far less than these 4 KiB (the compiled code, what INT 21h and
       the interrupt handlers push on the caller's stack), and with SP at
       the top of a full segment, 0xFFFE, they are there. */
    __stack_floor = __bss_end + 0x0FFE;
    /DISCARD/ : {
        *(.eh_frame*)
        *(.comment)
        *(.note*)
    }
}

ASSERT(__file_end - 0x100 <= 1536, "COMPLEAN.COM is larger than 1536 bytes")
ASSERT(dos_main == __start_end, "dos_main does not follow the start-up code")
ASSERT(__stack_floor <= 0xFFFE, "the records leave no room for the stack")
