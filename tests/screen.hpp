// SPDX-License-Identifier: MIT
// What a terminal shows of a program's output: its rows and its bells. For
// the tests that compare a screen, on a pseudo-terminal or in a web page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct screen {
    std::vector<std::string> rows;  // trailing blanks and empty last rows dropped
    int bells = 0;
};

// Whether the UTF-8 character that lead starts takes two cells: the CJK
// block the tests use (U+3000 to U+9FFF).
inline bool is_wide(unsigned char lead) { return lead >= 0xE3 && lead <= 0xE9; }

// Whether the UTF-8 character that lead and next start is a combining mark
// (U+0300 to U+036F, CC 80 to CD AF): it takes no cell, and joins the one
// before it.
inline bool is_combining(unsigned char lead, unsigned char next) {
    return lead == 0xCC || (lead == 0xCD && next <= 0xAF);
}

// A terminal of unbounded width: printable characters overwrite the cell
// under the cursor, CR goes to column 0, LF one row down, BS one column left;
// a UTF-8 character takes one cell, a CJK one two, and writing over either
// of those blanks both; a combining mark joins the cell before it. Other
// control bytes move nothing.
inline screen render(const std::string& output) {
    std::vector<std::vector<std::string>> cells(1);
    std::size_t row = 0, column = 0;
    screen shown;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char ch = output[i];
        const auto c = static_cast<unsigned char>(ch);
        const auto next = static_cast<unsigned char>(i + 1 < output.size() ? output[i + 1] : 0);
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == cells.size()) cells.emplace_back();
        } else if (c == '\b') {
            if (column > 0) --column;
        } else if (c == '\a') {
            ++shown.bells;
        } else if (c < 32 || c == 127) {
        } else if (((c & 0xC0) == 0x80 || is_combining(c, next)) && column > 0) {
            const std::size_t at = cells[row][column - 1].empty() ? column - 2 : column - 1;
            cells[row][at] += ch;
        } else {
            std::vector<std::string>& line = cells[row];
            const std::size_t width = is_wide(c) ? 2 : 1;
            if (line.size() < column + width) line.resize(column + width, " ");
            for (std::size_t at = column; at < column + width; ++at) {
                if (line[at].empty()) line[at - 1] = " ";  // the right half of a wide one
                if (at + 1 < line.size() && line[at + 1].empty()) line[at + 1] = " ";
            }
            line[column] = std::string(1, ch);
            if (width == 2) line[column + 1].clear();
            column += width;
        }
    }
    for (const auto& line : cells) {
        std::string text;
        for (const std::string& cell : line) text += cell;
        text.erase(text.find_last_not_of(' ') + 1);
        shown.rows.push_back(text);
    }
    while (!shown.rows.empty() && shown.rows.back().empty()) shown.rows.pop_back();
    return shown;
}
