// SPDX-License-Identifier: MIT
// The lines and dates that COMPLEAN.COM is run on under DOSBox, against
// the native program; compleanno.exe runs them under Wine as well.
#pragma once

#include <string>

struct dos_case {
    const char* today;  // YYYY-MM-DD, noon UTC
    std::string line;   // typed, at most 15 characters; CR is added
};

// DOSBox's buffered input never ends a line without a CR and refuses the
// CR after a sixteenth character, so every line here is at most 15 long.
const dos_case dos_cases[] = {
    // Answers, with mixed separators, leading zeros, more than three groups.
    {"2024-03-01", "15/06/1990"},
    {"2024-03-01", "15x6x1990"},
    {"2024-03-01", "(15) 6=1990"},
    {"2024-03-01", "-15--06--1990-"},
    {"2024-03-01", "1 3 1990"},
    {"2024-03-01", "1*2*1990"},
    {"2024-03-01", "15:06-2024"},
    {"2024-03-01", "29 2 2000"},
    {"2024-03-01", "9 9 15/06/1990"},
    {"2024-03-01", "01/01/1990     "},
    {"2024-03-01", "000015/0006/090"},
    // Format errors: the code of the first refused character is the status.
    {"2024-03-01", ""},
    {"2024-03-01", "15.06.1990"},
    {"2024-03-01", "1a/02/1990"},
    {"2024-03-01", "15X06X1990"},
    {"2024-03-01", "15\t06\t1990"},
    {"2024-03-01", "1a.b"},
    {"2024-03-01", "12$"},
    {"2024-03-01", "01/01/1990 is m"},
    // BS takes back the last character kept, DEL and TAB included; on an
    // empty line it does nothing.
    {"2024-03-01", "1/1/19900\b"},
    {"2024-03-01", "\b15/06/1990"},
    {"2024-03-01", "1\b\b\b1/3/1990"},
    {"2024-03-01", "15/06/19900\b0\b"},
    {"2024-03-01", "15/06/1990\b\b\b\b\b"},
    {"2024-03-01", "1/1/1990\x7f\b"},
    {"2024-03-01", "\t\b1/1/1990\x7f"},
    {"2024-07-01", "15/06/90\b\b1990"},
    // Rejections: a month outside 1 to 12, a birth year in the future.
    {"2024-03-01", "1990"},
    {"2024-03-01", "3/0/1990"},
    {"2024-03-01", "13/13/1990"},
    {"2024-03-01", "1/1/2025"},
    {"2024-03-01", "1/1/99999"},
    // Leap days and the turn of the year, around a leap year and a common one.
    {"2024-07-01", "15/06/1990"},
    {"2024-07-01", "15/06/90"},
    {"2024-01-20", "10/1/1990"},
    {"2024-12-31", "1/1/1990"},
    {"2024-12-31", "31/12/2024"},
    {"2024-12-01", "10-3-1990"},
    {"2024-01-01", "31/12/1990"},
    {"2023-01-01", "31/12/1990"},
    {"2023-01-01", "14/09/1990"},
    {"2023-02-28", "29/02/2000"},
    {"2023-02-28", "28/02/2000"},
    {"2023-03-01", "29/02/2000"},
    {"2023-03-01", "1/3/2000"},
    {"2024-02-29", "29/02/2000"},
    {"2024-02-29", "1/3/2000"},
    {"2024-02-29", "28/2/2000"},
    {"2023-05-17", "0 3 1990"},
    {"2023-05-17", "45/1/1980"},
    // Numbers on either side of each change in their count of digits: ages
    // 9 and 10, 99 and 100, 999 and 1000; days 9999 and 10000, and five
    // digits of days from a day past any month's end.
    {"2024-03-01", "1/3/2015"},
    {"2024-03-01", "2/3/2014"},
    {"2024-03-01", "1/3/1925"},
    {"2024-03-01", "2/3/1924"},
    {"2024-03-01", "1/3/1025"},
    {"2024-03-01", "2/3/1024"},
    {"2024-03-01", "10059/1/2000"},
    {"2024-03-01", "10060/1/2000"},
    {"2024-03-01", "32000/1/2000"},
    // The ends of the DOS calendar.
    {"1980-01-01", "1/1/1980"},
    {"1980-01-01", "2/1/1979"},
    {"2099-12-31", "31/12/2099"},
    {"2099-12-31", "29/2/1904"},
};
