// SPDX-License-Identifier: MIT
// The key handling of the DOS line editor, one byte at a time.

#include "console/line_editor.hpp"

#include "console/utf8.hpp"

namespace {

constexpr std::uint8_t key_end_of_input = 4;  // Ctrl-D
constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_line_feed = 10;
constexpr std::uint8_t key_carriage_return = 13;
constexpr std::uint8_t key_escape = 27;
constexpr std::uint8_t key_delete = 127;

constexpr std::uint8_t size_bits = 7;
constexpr std::uint8_t columns_shift = 3;

// CSI and SS3 sequences, as ECMA-48 shapes them.
bool is_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The first byte of the character that ends before end (above 0), by the
// shape of the bytes: 0 for those that follow a character's first.
std::uint8_t character_start(const std::uint8_t* shape, std::uint8_t end) {
    auto start = static_cast<std::uint8_t>(end - 1);
    while (start > 0 && shape[start] == 0) {
        --start;
    }
    return start;
}

key_answer nothing() {
    key_answer answer;
    answer.action = key_action::ignore;
    answer.echo_size = 0;
    return answer;
}

}  // namespace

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
        const std::uint8_t length = visible_form(text_ + i, size, shown, letter_);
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
    if (refusing_ && utf8_is_continuation(byte)) {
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
    } else if (const std::uint8_t size = letter_ == nullptr ? utf8_size(byte) : 0; size != 0) {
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
            goes_on = utf8_follows(held_[0], held_count_, byte);
            if (goes_on && held_count_ + 1 == utf8_size_) {
                hold(byte);
                const std::uint8_t size = held_count_;
                held_count_ = 0;
                state_ = state::text;
                store(held_, size, answer);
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
    store(&byte, 1, answer);
}

void line_editor::store(const std::uint8_t* bytes, std::uint8_t size,
                        key_answer& answer) noexcept {
    if (kept_ + size > max_kept_) {
        answer.action = key_action::bell;
        append(answer, "\a", 1);
        return;
    }
    const std::uint8_t columns = append_shown(answer, bytes, size, width_, letter_);
    shape_[kept_] = static_cast<std::uint8_t>(size | columns << columns_shift);
    for (std::uint8_t i = 0; i < size; ++i) {
        text_[kept_ + i] = bytes[i];
        if (i > 0) shape_[kept_ + i] = 0;
    }
    kept_ = static_cast<std::uint8_t>(kept_ + size);
    answer.action = key_action::store;
}

void line_editor::erase_last(key_answer& answer) noexcept {
    refusing_ = false;
    if (kept_ == 0) {
        answer.action = key_action::ignore;
        return;
    }
    // A character of no columns (a combining mark) shows in the cell of
    // the one before it, and no terminal takes it off that cell alone: it
    // goes with that character, and so do the others of no columns between.
    std::uint8_t columns = 0;
    std::uint8_t erased = 0;
    do {
        const std::uint8_t start = character_start(shape_, kept_);
        erased = static_cast<std::uint8_t>(shape_[start] >> columns_shift);
        columns = static_cast<std::uint8_t>(columns + erased);
        shape_[start] = 0;
        kept_ = start;
    } while (erased == 0 && kept_ > 0);
    append_erase(answer, columns);
    answer.action = key_action::erase;
}

void line_editor::end_line(key_answer& answer) noexcept {
    finished_ = true;
    append(answer, "\r", 1);
    answer.action = key_action::end_of_line;
}

line_echo::line_echo(character_width width) noexcept : width_(width) {}

line_echo::line_echo(code_page_letter letter) noexcept : letter_(letter) {}

line_echo::line_echo(character_width width, code_page_letter letter) noexcept
    : width_(width), letter_(letter) {}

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
    // The bytes that stay on the screen: those before the character the
    // byte taken back showed in, if it showed; what is left of that
    // character is held.
    std::uint8_t staying = shown_;
    if (count_ < shown_) {
        staying = character_start(shape_, shown_);
    }
    // Nothing held: the bytes shown last may be the start of a sequence
    // again, cut off only by a byte now taken back (a lead byte shown
    // alone, and the continuations shown after it). They leave the screen
    // too and are held, so that the screen shows what the line holds.
    for (std::uint8_t back = 1; count_ == staying && back <= 3 && back <= staying; ++back) {
        const auto from = static_cast<std::uint8_t>(staying - back);
        if (letter_ != nullptr || utf8_size(bytes_[from]) <= back) {
            continue;
        }
        if (utf8_fitting(bytes_ + from, back) == back) {
            staying = from;
        }
        break;
    }
    // A character of no columns shows in the cell of the one before it and
    // cannot leave the screen alone: the one before it leaves with it, and
    // shows again below if it is still kept.
    while (staying > 0 && staying < shown_ && (shape_[staying] >> columns_shift) == 0) {
        staying = character_start(shape_, staying);
    }
    // Off the screen, the last character first.
    while (shown_ > staying) {
        unshow(character_start(shape_, shown_), answer);
        answer.action = key_action::erase;
    }
    settle(answer);
    answer.action = key_action::erase;
    return answer;
}

// The size of the next character to show, or 0 when every byte kept is
// shown or held as the start of a sequence that may still go on.
std::uint8_t line_echo::next_size() const noexcept {
    if (shown_ == count_) {
        return 0;
    }
    const std::uint8_t size = letter_ != nullptr ? 0 : utf8_size(bytes_[shown_]);
    const auto held = static_cast<std::uint8_t>(count_ - shown_);
    const std::uint8_t fitting = size != 0 ? utf8_fitting(bytes_ + shown_, held) : 1;
    if (size != 0 && fitting == held && held < size) {
        return 0;
    }
    return size != 0 && fitting == size ? size : 1;
}

bool line_echo::settled() const noexcept { return next_size() == 0; }

key_answer line_echo::show_more() noexcept {
    key_answer answer = nothing();
    settle(answer);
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
// What does not fit in the answer stays for show_more().
void line_echo::settle(key_answer& answer) noexcept {
    while (shown_ < count_) {
        const std::uint8_t size = next_size();
        if (size == 0) {
            answer.action = key_action::pending;
            return;
        }
        if (std::size_t{answer.echo_size} + visible_room > line_editor_echo_room) {
            return;
        }
        show(size, answer);
    }
}

void line_echo::show(std::uint8_t size, key_answer& answer) noexcept {
    const std::uint8_t* bytes = bytes_ + shown_;
    const std::uint8_t columns = append_shown(answer, bytes, size, width_, letter_);
    shape_[shown_] = static_cast<std::uint8_t>(size | columns << columns_shift);
    for (std::uint8_t i = 1; i < size; ++i) {
        shape_[shown_ + i] = 0;
    }
    shown_ = static_cast<std::uint8_t>(shown_ + size);
    answer.action = key_action::store;
}
