/* COMPLEAN.COM: a flat image that DOS loads at offset 0x100 of one segment
   and enters at its first byte, so the start-up code comes first, and
   run_dialogue right after it, where the start-up code ends. line_buffer
   comes last: the file ends after its capacity byte, since the rest of it
   starts out zero (the build cuts those bytes off the file and checks that
   they are zero). The records without initial contents follow, unwritten;
   the start-up code zeroes them together with the rest of line_buffer. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        *(.text._Z12run_dialoguev)
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        __line_buffer = .;
        *(.line_buffer)
    }
    __image_end = .;
    __file_end = __line_buffer + 1;
    .bss (NOLOAD) : {
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __zero_size = __bss_end - __file_end;
    /DISCARD/ : {
        *(.eh_frame*)
        *(.comment)
        *(.note*)
    }
}

ASSERT(__image_end - __line_buffer == 18, "the last section holds more than line_buffer")
ASSERT(__file_end - 0x100 <= 1536, "COMPLEAN.COM is larger than 1536 bytes")
ASSERT(_Z12run_dialoguev == __start_end, "run_dialogue does not follow the start-up code")
ASSERT(__bss_end <= 0xF000, "the records leave no room for the stack")
