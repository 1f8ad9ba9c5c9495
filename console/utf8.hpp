// SPDX-License-Identifier: MIT
// Well-formed UTF-8, the one reading of it: the line editor's keys, the
// echo of redirected input and the quoting of a refused argument all tell
// a character from a stray byte by these three functions.
//
// Well-formed as Unicode has it: no overlong form (C0, C1, E0 80 to E0 9F,
// F0 80 to F0 8F), no surrogate (ED A0 to ED BF), nothing past U+10FFFF
// (F4 90 and up, F5 to FF).
#pragma once

#include <cstddef>
#include <cstdint>

// The size of the sequence that lead starts, 2 to 4, or 0 when it starts
// none (ASCII, a continuation byte, C0, C1, F5 to FF).
constexpr std::uint8_t utf8_size(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A byte that goes on with a sequence, past its second byte.
constexpr bool utf8_is_continuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// Whether byte may come at position at (1 to 3) of the sequence that lead
// starts: the second byte has the narrower ranges that rule out the
// overlong forms, the surrogates and what lies past U+10FFFF.
constexpr bool utf8_follows(std::uint8_t lead, std::uint8_t at, std::uint8_t byte) {
    if (at == 1) {
        if (lead == 0xE0) return byte >= 0xA0 && byte <= 0xBF;
        if (lead == 0xF0) return byte >= 0x90 && byte <= 0xBF;
        if (lead == 0xED) return byte >= 0x80 && byte <= 0x9F;
        if (lead == 0xF4) return byte >= 0x80 && byte <= 0x8F;
    }
    return utf8_is_continuation(byte);
}

// How many of the first available bytes begin a well-formed sequence: its
// lead and the bytes that go on with it, at most its size; 0 when the
// first byte is no lead. The bytes are read in order and the reading stops
// at the first that does not fit, so a NUL ends it in a C string.
constexpr std::uint8_t utf8_fitting(const std::uint8_t* bytes, std::size_t available) {
    const std::uint8_t size = available > 0 ? utf8_size(bytes[0]) : 0;
    std::uint8_t fitting = size != 0 ? 1 : 0;
    while (fitting < size && fitting < available && utf8_follows(bytes[0], fitting, bytes[fitting])) {
        ++fitting;
    }
    return fitting;
}

// The size of the complete, well-formed sequence of 2 to 4 bytes at the
// start of the first available bytes, or 0.
constexpr std::uint8_t utf8_length(const std::uint8_t* bytes, std::size_t available) {
    const std::uint8_t fitting = utf8_fitting(bytes, available);
    return fitting != 0 && fitting == utf8_size(bytes[0]) ? fitting : 0;
}

// A C1 control, U+0080 to U+009F, as the sequence of size bytes at bytes:
// raw, a terminal may read it as a control (U+009B opens a sequence).
constexpr bool utf8_is_c1_control(const std::uint8_t* bytes, std::size_t size) {
    return size == 2 && bytes[0] == 0xC2 && bytes[1] <= 0x9F;
}
