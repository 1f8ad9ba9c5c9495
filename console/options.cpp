// SPDX-License-Identifier: MIT
// The texts of the command line's answers (see options.hpp).

#include "console/options.hpp"

#include "console/unchecked_call.hpp"

#ifndef COMPLEANNO_VERSION
#error "COMPLEANNO_VERSION is set by the build, from the project's version"
#endif

// The texts are literals, not arrays: an array of 16 bytes or more is
// aligned to 16 and a literal is not, which counts in the Windows
// program's size. Each program keeps only the texts of its own style.
const char* answer_text(option_asked asked, option_style style, std::uint8_t i) {
    const bool windows = style == option_style::windows;
    if (asked == option_asked::version) {
        return i != 0 ? nullptr
                      : "compleanno " COMPLEANNO_VERSION "\n"
                        "Copyright (c) 2026 the compleanno developers\n"
                        "Licenza MIT: sei libero di usarlo, modificarlo e ridistribuirlo.\n"
                        "Non c'e' alcuna garanzia.\n"
                        "$";
    }
    // Index 3 is the first past the help's texts; the null returned here is what stops the loop in
    // answer_option.
    if (asked != option_asked::help || i > 2) {
        return nullptr;
    }
    if (i == 0) {
        return windows ? "Uso: compleanno [/? | -h | --help | -V | --version]\n$"
                       : "Uso: compleanno [-h | --help | -V | --version]\n$";
    }
    if (i == 2) {
        return windows ? "Per saperne di piu': README.txt\n$"
                       : "Per saperne di piu': man compleanno\n$";
    }
    // Only index 1 gets this far: the body of the help, the same for both styles.
    return "\n"
           "Chiede la data di nascita e risponde con gli anni che compirai al\n"
           "prossimo compleanno e i giorni che mancano, dalla data di oggi del\n"
           "sistema.\n"
           "\n"
           "La data si scrive su una riga: giorno, mese e anno, per esempio\n"
           "15/06/1990 o 15 6 1990; i separatori ammessi sono /*() x=:-\n"
           "\n"
           "Stato di uscita: dopo una risposta i giorni che mancano, modulo 256;\n"
           "dopo un errore di formato il codice del primo carattere rifiutato;\n"
           "255 dopo un mese fuori da 1-12 o un anno nel futuro; 74 se lo standard\n"
           "input non si puo' leggere o lo standard output non si puo' scrivere;\n"
           "64 per un argomento non valido.\n"
           "\n"
           "  -h, --help     mostra questo aiuto ed esce\n"
           "  -V, --version  mostra la versione ed esce\n"
           "\n$";
}

namespace {

// The bytes of the line so far, given to the sink and emptied when the
// next piece finds no room.
class bounded_writer {
public:
    explicit bounded_writer(refusal_sink sink) : sink_(sink) {}

    // A piece is never split between two sink calls: with 510 bytes gathered, a piece of 4 sends
    // those 510 out first and then starts at 0. The room is not checked again after the flush, so
    // size must not exceed refusal_room; the callers here pass at most 4.
    void put(const char* bytes, std::size_t size) {
        if (used_ + size > sizeof bytes_) {
            flush();
        }
        for (std::size_t i = 0; i < size; ++i) {
            bytes_[used_++] = bytes[i];
        }
    }

    // The text must contain a '$', the only thing that stops the loop; a NUL does not. The refused
    // argument therefore goes through put instead, since it ends in NUL and may hold a '$' of its
    // own.
    void put_text(const char* text, bool crlf) {
        for (; *text != '$'; ++text) {
            if (crlf && *text == '\n') {
                put("\r", 1);
            }
            put(text, 1);
        }
    }

    COMPLEANNO_UNCHECKED_CALL void flush() {
        sink_(bytes_, used_);
        used_ = 0;
    }

private:
    refusal_sink sink_;
    char bytes_[refusal_room];
    std::size_t used_ = 0;
};

}  // namespace

void write_refusal(const char* argument, bool crlf, refusal_sink sink) {
    bounded_writer line(sink);
    line.put_text("compleanno: argomento non valido: '$", crlf);
    // Each piece uses at least one byte, so the loop advances, and it stops before escape_next
    // could be called at the NUL. An ESC byte, for instance, uses 1 byte of the argument and puts
    // 4, the text \033.
    for (const char* at = argument; *at != '\0';) {
        const escaped_piece piece = escape_next(at);
        line.put(piece.text, piece.size);
        at += piece.used;
    }
    line.put_text("' (vedi compleanno --help)\n$", crlf);
    // The writer has no destructor to send what it holds, so without this call the end of the line
    // would be lost.
    line.flush();
}

COMPLEANNO_UNCHECKED_CALL std::uint8_t answer_option(const char* argument, option_style style,
                                                     answer_sink show, refusal_sink refuse) {
    const option_asked asked = option_of(argument, style);
    // The refusal has to be handled before the loop: answer_text gives null for it at once, so
    // nothing would be shown and the status would be 0.
    if (asked == option_asked::refused) {
        write_refusal(argument, style == option_style::windows, refuse);
        return usage_status;
    }
    std::uint8_t i = 0;
    // The index moves on after each call until null comes back: help shows texts 0, 1 and 2 and
    // stops at 3, version shows text 0 and stops at 1.
    while (const char* const text = answer_text(asked, style, i++)) {
        show(text);
    }
    return 0;
}
