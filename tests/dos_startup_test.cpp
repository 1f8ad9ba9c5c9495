// SPDX-License-Identifier: MIT
// COMPLEAN.COM under DOSBox in the states a real machine may start it in
// and DOSBox never does: the direction flag set, INT 21h handing back ESP
// with a non-zero upper half, SP near the records (a block of less than
// 64 KiB), a CPU older than the 386. LOADER.COM (dos_loader.S) makes the
// first three; the last is played by a copy of the program whose FLAGS
// test is made to read what a 286 or an 8086 reads. Where the program
// runs, its bytes and status are the native program's; where it refuses,
// they are the refusal's. One DOSBox runs every case from a batch file,
// each one's status caught by an errorlevel ladder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dosbox.hpp"
#include "tests/files.hpp"
#include "tests/process.hpp"

namespace {

const char today[] = "2024-03-01";

// The value of a symbol in the linker's map of COMPLEAN.COM, -1 when the map
// does not hold it. Its lines read "0x<value>  <name>" or
// "0x<value>  <name> = <expression>".
long map_symbol(const std::string& name) {
    std::istringstream map(read_file(COMPLEAN_MAP));
    std::string line;
    while (std::getline(map, line)) {
        std::istringstream words(line);
        std::string value;
        std::string symbol;
        std::string rest;
        if (words >> value >> symbol && symbol == name && value.rfind("0x", 0) == 0 &&
            (!(words >> rest) || rest == "=")) {
            return std::stol(value, nullptr, 16);
        }
    }
    return -1;
}

std::string hex4(long value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += digits[(value >> shift) & 0xF];
    }
    return text;
}

// A copy of COMPLEAN.COM with the two bytes at the symbol's offset in the
// file, found as expected, replaced.
void write_patched_copy(const std::filesystem::path& path, const std::string& symbol,
                        const std::string& expected, const std::string& replacement) {
    std::string image = read_file(COMPLEAN_COM);
    const long address = map_symbol(symbol);
    ASSERT_GE(address, 0x100) << symbol << " is not in " << COMPLEAN_MAP;
    const auto offset = static_cast<std::size_t>(address - 0x100);
    ASSERT_EQ(image.substr(offset, expected.size()), expected) << symbol;
    image.replace(offset, replacement.size(), replacement);
    write_file(path, image);
}

// A run gone wrong may print a great part of its segment before DOS finds a
// '$': its first bytes are shown, and the count, never equal to an expected
// output, which is shorter.
constexpr std::size_t shown_bytes = 300;

std::string shown(const std::string& output) {
    if (output.size() <= shown_bytes) {
        return output;
    }
    return output.substr(0, shown_bytes) + "... (" + std::to_string(output.size()) + " bytes)";
}

struct startup_case {
    std::string command;  // the batch file's command, without redirections
    std::string line;     // typed; CR is added
    // Empty: the native program's bytes and status. Otherwise the bytes of
    // a refusal, which reads nothing, and its status.
    std::string refusal;
    int refusal_status;
};

const char no_386[] = "\r\nErrore: serve almeno un processore 386";
const char no_room[] = "\r\nErrore: memoria insufficiente";

TEST(DosStartUp, RunsOrRefusesAsTheMachineAllows) {
    const long stack_floor = map_symbol("__stack_floor");
    const long bss_end = map_symbol("__bss_end");
    ASSERT_GT(stack_floor, 0x100) << "__stack_floor is not in " << COMPLEAN_MAP;
    ASSERT_GT(bss_end, 0x100) << "__bss_end is not in " << COMPLEAN_MAP;

    const std::filesystem::path dir = std::filesystem::path(DOS_RUN_DIR) / "startup";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(COMPLEAN_COM, dir / "COMPLEAN.COM");
    std::filesystem::copy_file(LOADER_COM, dir / "LOADER.COM");
    // A 286 reads FLAGS bits 12 to 15 as clear: the OR that sets them
    // becomes an AND that clears them. An 8086 reads them as set: the AND
    // that keeps them for the test becomes an OR.
    write_patched_copy(dir / "AS286.COM", "__flags_set", "\x80\xCC\xF0", "\x80\xE4\x0F");
    write_patched_copy(dir / "AS8086.COM", "__flags_kept", "\x80\xE4\xF0", "\x80\xCC\xF0");

    const std::vector<startup_case> cases = {
        // Each case under LOADER.COM after one run straight from the batch
        // file: the loader itself changes nothing.
        {"COMPLEAN.COM", "15/06/1990", "", 0},
        {"LOADER.COM", "15/06/1990", "", 0},
        // The direction flag set: the start-up code clears it.
        {"LOADER.COM D", "15/06/1990", "", 0},
        {"LOADER.COM D", "15.06.1990", "", 0},
        {"LOADER.COM D", "1/1/2025", "", 0},
        {"LOADER.COM D", "29/02/2000", "", 0},
        // ESP's upper half set on the way back from every INT 21h: each
        // service clears it again.
        {"LOADER.COM E", "15/06/1990", "", 0},
        {"LOADER.COM E", "1x3x1990", "", 0},
        {"LOADER.COM E", "32000/1/2000", "", 0},
        {"LOADER.COM E", "3/0/1990", "", 0},
        {"LOADER.COM E", "", "", 0},
        // SP at the lowest value the program runs with, one word below it,
        // and right at the end of the records.
        {"LOADER.COM S " + hex4(stack_floor), "15/06/1990", "", 0},
        {"LOADER.COM S " + hex4(stack_floor - 2), "15/06/1990", no_room, 71},
        {"LOADER.COM S " + hex4(bss_end), "15/06/1990", no_room, 71},
        // An older CPU: refused before the line is read.
        {"AS286.COM", "15/06/1990", no_386, 69},
        {"AS8086.COM", "15/06/1990", no_386, 69},
    };

    // A start-up fault may hang the machine: the boot's deadline ends it.
    std::vector<dos_run> runs;
    runs.reserve(cases.size());
    for (const startup_case& c : cases) runs.push_back({c.command, c.line + "\r"});
    std::vector<dos_outcome> outcomes;
    ASSERT_NO_FATAL_FAILURE(run_in_one_boot(dir, today, runs, outcomes));

    for (std::size_t k = 0; k < cases.size(); ++k) {
        const startup_case& c = cases[k];
        SCOPED_TRACE(c.command + " \"" + c.line + "\"");
        std::string expected = c.refusal;
        int expected_status = c.refusal_status;
        if (c.refusal.empty()) {
            process_options options;
            options.input = c.line + "\r";
            const process_result native = run_process(faked_clock_command(today), options);
            expected = native.out;
            expected_status = native.exit_code;
        }
        ASSERT_LE(expected.size(), shown_bytes);
        EXPECT_EQ(shown(outcomes[k].out), expected);
        EXPECT_EQ(outcomes[k].status, expected_status);
    }
}

}  // namespace
