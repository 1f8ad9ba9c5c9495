// SPDX-License-Identifier: MIT
// The key handling of the DOS line editor, one byte at a time.

#include "console/line_editor.hpp"

namespace {

constexpr std::uint8_t key_end_of_input = 4;  // Ctrl-D
constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_line_feed = 10;
constexpr std::uint8_t key_carriage_return = 13;
constexpr std::uint8_t key_escape = 27;
constexpr std::uint8_t key_delete = 127;

constexpr std::uint8_t size_bits = 7;
constexpr std::uint8_t columns_shift = 3;

bool is_continuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// The size of the well-formed UTF-8 sequence that lead starts, 0 when it
// starts none (C0 and C1 would be overlong, F5 and up beyond U+10FFFF).
std::uint8_t sequence_size(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether byte may follow lead as the second byte of its sequence: the
// ranges that rule out overlong forms, surrogates and code points past
// U+10FFFF.
bool fits_second(std::uint8_t lead, std::uint8_t byte) {
    switch (lead) {
        case 0xE0: return byte >= 0xA0 && byte <= 0xBF;
        case 0xED: return byte >= 0x80 && byte <= 0x9F;
        case 0xF0: return byte >= 0x90 && byte <= 0xBF;
        case 0xF4: return byte >= 0x80 && byte <= 0x8F;
        default: return is_continuation(byte);
    }
}

// CSI and SS3 sequences, as ECMA-48 shapes them.
bool is_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// How many columns a single byte takes when it is not part of a UTF-8
// sequence: control characters as the terminal itself shows them (^A, ^[,
// DEL as ^?, which only redirected input keeps), bytes 0x80 to 0xBF
// as cat -v shows them, since raw they may be C1 controls (0x9B opens a
// control sequence) or glue onto a neighbour in a UTF-8 terminal.
std::uint8_t single_columns(std::uint8_t byte) {
    if (byte < 0x20 || byte == key_delete) return 2;
    if (byte >= 0x80 && byte <= 0x9F) return 4;
    if (byte >= 0xA0 && byte <= 0xBF) return 3;
    return 1;
}

// U+0080 to U+009F, the C1 controls, in UTF-8.
bool is_c1_character(const std::uint8_t* bytes, std::uint8_t size) {
    return size == 2 && bytes[0] == 0xC2 && bytes[1] <= 0x9F;
}

// The columns the platform gives, 1 for anything beyond 2. Clang's check of
// calls through function pointers needs UBSan's C++ runtime, which the
// program, linked as C, does not carry; the compiler checks the type here.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
std::uint8_t columns_of(character_width width, const std::uint8_t* bytes, std::uint8_t size) {
    const std::uint8_t columns = width(bytes, size);
    return columns > 2 ? 1 : columns;
}

#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
bool is_letter(code_page_letter letter, std::uint8_t byte) {
    return letter(byte);
}

// A byte 0x80 to 0xFF of a code page that is no letter of it: M-^X, M-^?
// or M-X, as cat -v shows it.
std::uint8_t code_page_columns(std::uint8_t byte) {
    const auto low = static_cast<std::uint8_t>(byte & 0x7F);
    return low < 0x20 || low == key_delete ? 4 : 3;
}

void append(key_answer& answer, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && answer.echo_size < line_editor_echo_room; ++i) {
        answer.echo[answer.echo_size++] = bytes[i];
    }
}

key_answer nothing() {
    key_answer answer{};
    answer.action = key_action::ignore;
    return answer;
}

// Back over a character of columns cells, blank them, and back again.
void append_erase(key_answer& answer, std::uint8_t columns) {
    const char pattern[] = {'\b', ' ', '\b'};
    for (const char c : pattern) {
        for (std::uint8_t i = 0; i < columns; ++i) {
            append(answer, &c, 1);
        }
    }
}

void append_visible(key_answer& answer, const std::uint8_t* bytes, std::uint8_t size) {
    char shown[visible_room];
    append(answer, shown, visible_form(bytes, size, shown));
}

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
        out[n++] = static_cast<char>(low ^ 0x40);
    } else {
        out[n++] = static_cast<char>(low);
    }
    return n;
}

}  // namespace

std::uint8_t visible_form(const std::uint8_t* bytes, std::uint8_t size, char* out) noexcept {
    const std::uint8_t byte = bytes[0];
    if (is_c1_character(bytes, size)) {
        return control_form(bytes[1], out);
    }
    if (size > 1 || (byte >= 0x20 && byte < key_delete) || byte >= 0xC0) {
        if (size > visible_room) size = visible_room;
        for (std::uint8_t i = 0; i < size; ++i) {
            out[i] = static_cast<char>(bytes[i]);
        }
        return size;
    }
    return control_form(byte, out);
}

std::uint8_t visible_columns(const std::uint8_t* bytes, std::uint8_t size,
                             character_width width) noexcept {
    if (size == 1) return single_columns(bytes[0]);
    if (is_c1_character(bytes, size)) return single_columns(bytes[1]);
    return columns_of(width, bytes, size);
}

// How a stored character shows: by visible_form, but for a code page's
// byte from 0x80 up, which is a letter as it is or else in its M- form.
std::uint8_t line_editor::shown_form(const std::uint8_t* bytes, std::uint8_t size,
                                     char* out) const noexcept {
    const std::uint8_t byte = bytes[0];
    if (letter_ == nullptr || size != 1 || byte < 0x80) {
        return visible_form(bytes, size, out);
    }
    if (is_letter(letter_, byte)) {
        out[0] = static_cast<char>(byte);
        return 1;
    }
    return control_form(byte, out);
}

key_answer line_editor::feed(std::uint8_t byte) noexcept {
    key_answer answer = nothing();
    if (!finished_) {
        handle(byte, answer);
    }
    return answer;
}

key_answer line_editor::no_more_bytes() noexcept {
    key_answer answer = nothing();
    release_held(answer);
    return answer;
}

key_answer line_editor::end_of_input() noexcept {
    key_answer answer = nothing();
    if (!finished_) {
        release_held(answer);
        end_line(answer);
    }
    return answer;
}

std::size_t line_editor::draw_line(char* out, std::size_t room) const noexcept {
    std::size_t used = 0;
    char shown[visible_room];
    for (std::uint8_t i = 0; i < kept_;) {
        const auto size = static_cast<std::uint8_t>(shape_[i] & size_bits);
        const std::uint8_t length = shown_form(text_ + i, size, shown);
        if (room - used < length) {
            break;
        }
        for (std::uint8_t j = 0; j < length; ++j) {
            out[used++] = shown[j];
        }
        i = static_cast<std::uint8_t>(i + size);
    }
    return used;
}

void line_editor::handle(std::uint8_t byte, key_answer& answer) noexcept {
    if (state_ != state::text) {
        handle_held_sequence(byte, answer);
        return;
    }
    if (refusing_ && is_continuation(byte)) {
        answer.action = key_action::ignore;
        return;
    }
    refusing_ = false;
    if (byte == key_carriage_return || byte == key_line_feed || byte == key_end_of_input) {
        end_line(answer);
    } else if (byte == key_backspace || byte == key_delete) {
        erase_last(answer);
    } else if (byte == key_escape) {
        state_ = state::escape;
        hold(byte);
        answer.action = key_action::pending;
    } else if (const std::uint8_t size = letter_ == nullptr ? sequence_size(byte) : 0; size != 0) {
        if (kept_ + size > max_kept_) {
            refusing_ = true;
            answer.action = key_action::bell;
            append(answer, "\a", 1);
            return;
        }
        state_ = state::utf8;
        utf8_size_ = size;
        hold(byte);
        answer.action = key_action::pending;
    } else {
        store_single(byte, answer);
    }
}

// The byte after ESC, or within a key's sequence or a UTF-8 character: it
// either goes on with what is held, completes it, or shows that the held
// bytes were typed text after all.
void line_editor::handle_held_sequence(std::uint8_t byte, key_answer& answer) noexcept {
    bool goes_on = false;
    bool complete = false;
    switch (state_) {
        case state::utf8:
            goes_on = held_count_ == 1 ? fits_second(held_[0], byte) : is_continuation(byte);
            if (goes_on && held_count_ + 1 == utf8_size_) {
                hold(byte);
                const std::uint8_t columns = visible_columns(held_, held_count_, width_);
                const std::uint8_t size = held_count_;
                held_count_ = 0;
                state_ = state::text;
                store(held_, size, columns, answer);
                return;
            }
            break;
        case state::escape:
            goes_on = byte == '[' || byte == 'O';
            if (goes_on) {
                hold(byte);
                state_ = byte == '[' ? state::csi : state::ss3;
                answer.action = key_action::pending;
                return;
            }
            break;
        case state::csi:
            if (held_count_ == 2 && byte == '[') {
                hold(byte);
                state_ = state::linux_function;
                answer.action = key_action::pending;
                return;
            }
            if (is_intermediate(byte) && held_count_ < held_room) {
                hold(byte);
                state_ = state::csi_intermediate;
                answer.action = key_action::pending;
                return;
            }
            goes_on = is_parameter(byte);
            complete = is_final(byte);
            break;
        case state::csi_intermediate:
            goes_on = is_intermediate(byte);
            complete = is_final(byte);
            break;
        case state::linux_function:
            complete = is_final(byte);
            break;
        case state::ss3:
            goes_on = is_parameter(byte);
            complete = is_final(byte);
            break;
        case state::text:
            break;
    }
    if (complete) {
        // One key. Left, with or without modifiers (parameters that are
        // only digits and ';'), erases as on DOS; every other key does
        // nothing.
        bool left = byte == 'D' && (state_ == state::csi || state_ == state::ss3);
        for (std::uint8_t i = 2; left && i < held_count_; ++i) {
            left = (held_[i] >= '0' && held_[i] <= '9') || held_[i] == ';';
        }
        held_count_ = 0;
        state_ = state::text;
        if (left) {
            erase_last(answer);
        } else {
            answer.action = key_action::ignore;
        }
        return;
    }
    if (goes_on && held_count_ < held_room) {
        hold(byte);
        answer.action = key_action::pending;
        return;
    }
    release_held(answer);
    handle(byte, answer);
}

void line_editor::hold(std::uint8_t byte) noexcept { held_[held_count_++] = byte; }

void line_editor::release_held(key_answer& answer) noexcept {
    std::uint8_t bytes[held_room];
    const std::uint8_t count = held_count_;
    for (std::uint8_t i = 0; i < count; ++i) {
        bytes[i] = held_[i];
    }
    held_count_ = 0;
    state_ = state::text;
    for (std::uint8_t i = 0; i < count; ++i) {
        store_single(bytes[i], answer);
    }
}

void line_editor::store_single(std::uint8_t byte, key_answer& answer) noexcept {
    std::uint8_t columns = 0;
    if (letter_ != nullptr && byte >= 0x80) {
        columns = is_letter(letter_, byte) ? 1 : code_page_columns(byte);
    } else {
        columns = visible_columns(&byte, 1, width_);
    }
    store(&byte, 1, columns, answer);
}

void line_editor::store(const std::uint8_t* bytes, std::uint8_t size, std::uint8_t columns,
                        key_answer& answer) noexcept {
    if (kept_ + size > max_kept_) {
        answer.action = key_action::bell;
        append(answer, "\a", 1);
        return;
    }
    shape_[kept_] = static_cast<std::uint8_t>(size | columns << columns_shift);
    for (std::uint8_t i = 0; i < size; ++i) {
        text_[kept_ + i] = bytes[i];
        if (i > 0) shape_[kept_ + i] = 0;
    }
    kept_ = static_cast<std::uint8_t>(kept_ + size);
    char shown[visible_room];
    append(answer, shown, shown_form(bytes, size, shown));
    answer.action = key_action::store;
}

void line_editor::erase_last(key_answer& answer) noexcept {
    refusing_ = false;
    if (kept_ == 0) {
        answer.action = key_action::ignore;
        return;
    }
    std::uint8_t start = static_cast<std::uint8_t>(kept_ - 1);
    while (start > 0 && shape_[start] == 0) {
        --start;
    }
    const auto columns = static_cast<std::uint8_t>(shape_[start] >> columns_shift);
    shape_[start] = 0;
    kept_ = start;
    append_erase(answer, columns);
    answer.action = key_action::erase;
}

void line_editor::end_line(key_answer& answer) noexcept {
    finished_ = true;
    append(answer, "\r", 1);
    answer.action = key_action::end_of_line;
}

line_echo::line_echo(character_width width) noexcept : width_(width) {}

key_answer line_echo::keep(std::uint8_t byte) noexcept {
    key_answer answer = nothing();
    if (count_ < sizeof bytes_) {
        bytes_[count_++] = byte;
        settle(answer);
    }
    return answer;
}

key_answer line_echo::take_back() noexcept {
    key_answer answer = nothing();
    if (count_ == 0) {
        return answer;
    }
    --count_;
    if (count_ < shown_) {
        // It showed: the whole character it was part of leaves the screen,
        // and what is left of that character is held.
        std::uint8_t start = static_cast<std::uint8_t>(shown_ - 1);
        while (start > 0 && shape_[start] == 0) {
            --start;
        }
        unshow(start, answer);
        answer.action = key_action::erase;
    }
    if (count_ != shown_) {
        return answer;  // the start of a sequence is held
    }
    // Nothing held: the bytes shown last may be the start of a sequence
    // again, cut off only by a byte now taken back (a lead byte shown
    // alone, and the continuations shown after it). They leave the screen
    // and are held, so that the screen shows what the line holds.
    for (std::uint8_t back = 1; back <= 3 && back <= shown_; ++back) {
        const auto from = static_cast<std::uint8_t>(shown_ - back);
        if (sequence_size(bytes_[from]) <= back) {
            continue;
        }
        bool prefix = true;
        for (std::uint8_t i = 1; prefix && i < back; ++i) {
            prefix = i == 1 ? fits_second(bytes_[from], bytes_[from + 1])
                            : is_continuation(bytes_[from + i]);
        }
        while (prefix && shown_ > from) {
            unshow(static_cast<std::uint8_t>(shown_ - 1), answer);
            answer.action = key_action::erase;
        }
        break;
    }
    return answer;
}

// Takes the character shown from start, the last one on the screen, off it.
void line_echo::unshow(std::uint8_t start, key_answer& answer) noexcept {
    append_erase(answer, static_cast<std::uint8_t>(shape_[start] >> columns_shift));
    shape_[start] = 0;
    shown_ = start;
}

key_answer line_echo::finish() noexcept {
    key_answer answer = nothing();
    while (shown_ < count_) {
        show(1, answer);
    }
    return answer;
}

// Shows every complete character past those shown, and the bytes of a
// sequence that broke off one by one; holds the start of a sequence that
// may still go on.
void line_echo::settle(key_answer& answer) noexcept {
    while (shown_ < count_) {
        const std::uint8_t lead = bytes_[shown_];
        const std::uint8_t size = sequence_size(lead);
        const auto held = static_cast<std::uint8_t>(count_ - shown_);
        std::uint8_t fitting = 1;
        while (fitting < held && fitting < size &&
               (fitting == 1 ? fits_second(lead, bytes_[shown_ + 1])
                             : is_continuation(bytes_[shown_ + fitting]))) {
            ++fitting;
        }
        if (size != 0 && fitting == held && held < size) {
            answer.action = key_action::pending;
            return;
        }
        show(size != 0 && fitting == size ? size : 1, answer);
    }
}

void line_echo::show(std::uint8_t size, key_answer& answer) noexcept {
    const std::uint8_t* bytes = bytes_ + shown_;
    const std::uint8_t columns = visible_columns(bytes, size, width_);
    shape_[shown_] = static_cast<std::uint8_t>(size | columns << columns_shift);
    for (std::uint8_t i = 1; i < size; ++i) {
        shape_[shown_ + i] = 0;
    }
    shown_ = static_cast<std::uint8_t>(shown_ + size);
    append_visible(answer, bytes, size);
    answer.action = key_action::store;
}
