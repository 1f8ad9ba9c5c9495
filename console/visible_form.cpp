// SPDX-License-Identifier: MIT
// The visible form of a character and its erase.

#include "console/visible_form.hpp"

#include "console/unchecked_call.hpp"
#include "console/utf8.hpp"

namespace {

// Turns one character into bytes that a screen shows without acting on them, and works out how
// many columns they take. visible_form chooses between the character as it is and control_form's
// spelling; the append functions put such forms, or the erase of one, into a key_answer, all
// through append, which keeps to the echo's room.
constexpr std::uint8_t key_delete = 127;

// A control or a byte from 0x80 up as cat -v shows it: ^X for a control,
// M- before the form of the low seven bits for a byte from 0x80 up.
std::uint8_t control_form(std::uint8_t byte, char* out) {
    std::uint8_t n = 0;
    if (byte >= 0x80) {
        out[n++] = 'M';
        out[n++] = '-';
    }
    const auto low = static_cast<std::uint8_t>(byte & 0x7F);
    if (low < 0x20 || low == key_delete) {
        out[n++] = '^';
        // Flipping bit 6 gives the caret letter: 0x1B becomes '[' and 0x7F becomes '?'. With the
        // M- prefix, 0x9B gives M-^[, four bytes, the longest form and just visible_room.
        out[n++] = static_cast<char>(low ^ 0x40);
    } else {
        out[n++] = static_cast<char>(low);
    }
    return n;
}

COMPLEANNO_UNCHECKED_CALL bool is_letter(code_page_letter letter, std::uint8_t byte) {
    return letter(byte);
}

COMPLEANNO_UNCHECKED_CALL std::uint8_t width_of(character_width width, const std::uint8_t* bytes, std::uint8_t size) {
    return width(bytes, size);
}

}  // namespace

std::uint8_t visible_form(const std::uint8_t* bytes, std::uint8_t size, char* out,
                          code_page_letter letter) noexcept {
    const std::uint8_t byte = bytes[0];
    bool as_it_is = false;
    // Tested before the UTF-8 cases, so that a code page's high byte is judged by letter alone.
    if (letter != nullptr && byte >= 0x80) {
        as_it_is = is_letter(letter, byte);
    } else if (utf8_is_c1_control(bytes, size)) {
        // The second byte equals the code point here: C2 9B is U+009B and shows as M-^[, like the
        // single byte 9B.
        return control_form(bytes[1], out);
    } else {
        as_it_is = size > 1 || (byte >= 0x20 && byte < key_delete) || byte >= 0xC0;
    }
    if (!as_it_is) {
        return control_form(byte, out);
    }
    // Keeps the copy within the visible_room bytes that out has.
    if (size > visible_room) size = visible_room;
    for (std::uint8_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>(bytes[i]);
    }
    return size;
}

std::uint8_t visible_columns(const std::uint8_t* bytes, std::uint8_t size, character_width width,
                             code_page_letter letter) noexcept {
    // width is asked only about sequences shown as they are; for the other forms the byte count is
    // the column count.
    if (size > 1 && !utf8_is_c1_control(bytes, size)) {
        const std::uint8_t columns = width_of(width, bytes, size);
        return columns > 2 ? 1 : columns;
    }
    char shown[visible_room];
    return visible_form(bytes, size, shown, letter);
}

void append(key_answer& answer, const char* bytes, std::size_t size) noexcept {
    // Bytes that find the echo full are dropped without a sign to the caller, and echo_size must
    // be set before the first call.
    for (std::size_t i = 0; i < size && answer.echo_size < line_editor_echo_room; ++i) {
        answer.echo[answer.echo_size++] = bytes[i];
    }
}

void append_visible(key_answer& answer, const std::uint8_t* bytes, std::uint8_t size,
                    code_page_letter letter) noexcept {
    char shown[visible_room];
    append(answer, shown, visible_form(bytes, size, shown, letter));
}

void append_erase(key_answer& answer, std::uint8_t columns) noexcept {
    const char pattern[] = {'\b', ' ', '\b'};
    for (const char c : pattern) {
        // Each pattern byte is repeated for the whole width before the next: 2 columns give two
        // BS, two blanks, two BS, and 0 columns give nothing.
        for (std::uint8_t i = 0; i < columns; ++i) {
            append(answer, &c, 1);
        }
    }
}

std::uint8_t append_shown(key_answer& answer, const std::uint8_t* bytes, std::uint8_t size,
                          character_width width, code_page_letter letter) noexcept {
    char shown[visible_room];
    const std::uint8_t length = visible_form(bytes, size, shown, letter);
    append(answer, shown, length);
    // The result is columns, not bytes added: a three-byte character of width 2 adds 3 bytes and
    // returns 2.
    if (size > 1 && !utf8_is_c1_control(bytes, size)) {
        const std::uint8_t columns = width_of(width, bytes, size);
        return columns > 2 ? 1 : columns;
    }
    return length;
}
