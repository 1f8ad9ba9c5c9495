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
    /DISCARD/ : {
        *(.eh_frame*)
        *(.comment)
        *(.note*)
    }
}

ASSERT(__file_end - 0x100 <= 1536, "COMPLEAN.COM is larger than 1536 bytes")
ASSERT(dos_main == __start_end, "dos_main does not follow the start-up code")
ASSERT(__bss_end <= 0xF000, "the records leave no room for the stack")
