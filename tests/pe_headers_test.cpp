// SPDX-License-Identifier: MIT
// pe_headers, the build's step between the linker and compleanno.exe: its
// output against its input, the linker's own (the same sections' bytes,
// the same report from objdump but for the headers' place, a checksum
// made again), what it refuses, and the DOS program it leaves, run under
// DOSBox beside the linker's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dosbox.hpp"
#include "tests/files.hpp"
#include "tests/process.hpp"

namespace {

std::uint32_t le(const std::string& file, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i > 0; --i) {
        value = (value << 8U) | static_cast<std::uint8_t>(file.at(at + i - 1));
    }
    return value;
}

void put_le(std::string& file, std::size_t at, std::size_t width, std::uint32_t value) {
    for (std::size_t i = 0; i < width; ++i) {
        file.at(at + i) = static_cast<char>(value >> (8U * i));
    }
}

std::size_t optional_at(const std::string& file) { return le(file, 0x3c, 4) + 24; }
std::size_t table_at(const std::string& file) {
    return optional_at(file) + le(file, le(file, 0x3c, 4) + 20, 2);
}
std::uint32_t size_of_headers(const std::string& file) { return le(file, optional_at(file) + 60, 4); }

// The checksum as the PE format defines it, made here apart from the
// program's: the 16-bit words with their carries folded in, the field
// itself left out, plus the length.
std::uint32_t pe_checksum(const std::string& file) {
    const std::size_t field = optional_at(file) + 64;
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at + 1 < file.size(); at += 2) {
        if (at != field && at != field + 2) {
            sum += le(file, at, 2);
            sum = (sum & 0xffffU) + (sum >> 16U);
        }
    }
    return sum + static_cast<std::uint32_t>(file.size());
}

process_result objdump(const std::string& option, const std::filesystem::path& path) {
    process_options options;
    options.env = {"LC_ALL=C"};
    return run_process({OBJDUMP, option, path.string()}, options);
}

// objdump's report without the lines that name the file or that the
// headers' place changes: their size, the checksum, the count of data
// directories (those left out are all zero, and objdump shows them so).
std::string report_but_headers(const std::filesystem::path& path) {
    const process_result dump = objdump("-p", path);
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    std::istringstream lines(dump.out);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(path.string()) == std::string::npos && line.rfind("SizeOfHeaders", 0) != 0 &&
            line.rfind("CheckSum", 0) != 0 && line.rfind("NumberOfRvaAndSizes", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

const std::filesystem::path runs = PE_HEADERS_RUN_DIR;

TEST(PeHeaders, MovesTheHeadersAndKeepsEverythingElse) {
    const std::string in = read_file(LD_OUTPUT);
    const std::string out = read_file(COMPLEANNO_EXE);
    ASSERT_GT(in.size(), 0x400U);
    ASSERT_EQ(size_of_headers(in), 0x400U) << "the linker's headers no longer pass 512 bytes";
    EXPECT_EQ(size_of_headers(out), 0x200U);
    EXPECT_EQ(out.size(), in.size() - 0x200);
    EXPECT_TRUE(out.substr(0x200) == in.substr(0x400)) << "the sections' bytes differ";
    EXPECT_EQ(report_but_headers(COMPLEANNO_EXE), report_but_headers(LD_OUTPUT));
    EXPECT_EQ(le(out, optional_at(out) + 108, 4), 13U);  // up to the import address table's
    // The sections as the linker made them, but their raw data's place.
    const std::size_t sections = le(in, le(in, 0x3c, 4) + 6, 2);
    ASSERT_EQ(le(out, le(out, 0x3c, 4) + 6, 2), sections);
    for (std::size_t i = 0; i < sections; ++i) {
        const std::string was = in.substr(table_at(in) + 40 * i, 40);
        std::string now = out.substr(table_at(out) + 40 * i, 40);
        if (le(was, 16, 4) != 0) {
            put_le(now, 20, 4, le(now, 20, 4) + 0x200);
        }
        EXPECT_TRUE(now == was) << "section " << i;
    }
    EXPECT_EQ(le(in, optional_at(in) + 64, 4), pe_checksum(in)) << "the linker's own checksum";
    EXPECT_EQ(le(out, optional_at(out) + 64, 4), pe_checksum(out));
    // Run again on its own output, it changes nothing.
    std::filesystem::create_directories(runs);
    const std::filesystem::path again = runs / "again.exe";
    // A file it writes anew, whose mode it sets: not one left by a run
    // before, whose mode a rewrite keeps.
    std::filesystem::remove(again);
    const process_result rerun = run_process({PE_HEADERS, COMPLEANNO_EXE, again.string()}, {});
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_TRUE(read_file(again) == out);
    EXPECT_EQ(std::filesystem::status(again).permissions(),
              std::filesystem::status(LD_OUTPUT).permissions());
}

// Each thing it does not know, made in a copy of the linker's output:
// refused, named, and no output written.
TEST(PeHeaders, RefusesWhatItCannotMoveSafely) {
    const std::string linked = read_file(LD_OUTPUT);
    const std::size_t pe = le(linked, 0x3c, 4);
    const std::size_t optional = optional_at(linked);
    const std::size_t table = table_at(linked);
    const struct {
        const char* why;
        std::function<void(std::string&)> change;
    } cases[] = {
        {"no MZ header", [](std::string& f) { f[1] = 'X'; }},
        {"no PE signature", [&](std::string& f) { f[pe + 1] = 'F'; }},
        {"not an x86-64 image", [&](std::string& f) { put_le(f, pe + 4, 2, 0x14c); }},
        {"the image has a symbol table", [&](std::string& f) { put_le(f, pe + 12, 4, 0x3000); }},
        {"the image has a symbol table", [&](std::string& f) { put_le(f, pe + 16, 4, 1); }},
        {"not a PE32+ optional header", [&](std::string& f) { put_le(f, optional, 2, 0x10b); }},
        {"the optional header's size does not match",
         [&](std::string& f) { put_le(f, optional + 108, 4, 15); }},
        // The certificate table's size, the debug directory's address.
        {"the image is signed", [&](std::string& f) { put_le(f, optional + 148, 4, 8); }},
        {"the image has a debug directory",
         [&](std::string& f) { put_le(f, optional + 160, 4, 0x1000); }},
        {"no power of two from 512", [&](std::string& f) { put_le(f, optional + 36, 4, 0x100); }},
        {"no power of two from 512", [&](std::string& f) { put_le(f, optional + 36, 4, 0x300); }},
        {"the headers do not fit", [&](std::string& f) { put_le(f, pe + 6, 2, 20); }},
        {"the headers do not fit", [&](std::string& f) { put_le(f, optional + 60, 4, 0x100); }},
        {"relocations or line numbers", [&](std::string& f) { put_le(f, table + 24, 4, 0x400); }},
        {"relocations or line numbers", [&](std::string& f) { put_le(f, table + 40 + 32, 2, 1); }},
        {"not one run after the headers",
         [&](std::string& f) { put_le(f, table + 40 + 20, 4, le(f, table + 40 + 20, 4) + 0x200); }},
        {"not one run after the headers", [&](std::string& f) { put_le(f, table + 20, 4, 0x200); }},
        {"does not end with its last section", [](std::string& f) { f += '\0'; }},
        {"does not end with its last section", [](std::string& f) { f.resize(f.size() - 1); }},
        {"ends inside its headers", [](std::string& f) { f.resize(0x100); }},
    };
    std::filesystem::create_directories(runs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string file = linked;
        c.change(file);
        const std::filesystem::path in = runs / "in.exe";
        const std::filesystem::path out = runs / "out.exe";
        write_file(in, file);
        std::filesystem::remove(out);
        const process_result r = run_process({PE_HEADERS, in.string(), out.string()}, {});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("pe_headers: " + in.string() + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    const process_result missing =
        run_process({PE_HEADERS, (runs / "missing.exe").string(), (runs / "out.exe").string()}, {});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "pe_headers: cannot read " + (runs / "missing.exe").string() + "\n");
    const process_result usage = run_process({PE_HEADERS, LD_OUTPUT}, {});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_EQ(usage.err, "usage: pe_headers IN OUT\n");
}

// Started from DOS, the program says what the linker's DOS program says,
// and ends with the same status.
TEST(PeHeadersUnderDos, SaysWhatTheLinkersDosProgramSays) {
    const std::filesystem::path dir = runs / "dos";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(LD_OUTPUT, dir / "LINKED.EXE");
    std::filesystem::copy_file(COMPLEANNO_EXE, dir / "MOVED.EXE");
    std::vector<dos_outcome> outcomes;
    ASSERT_NO_FATAL_FAILURE(
        run_in_one_boot(dir, "2024-03-01", {{"LINKED.EXE", ""}, {"MOVED.EXE", ""}}, outcomes));
    ASSERT_EQ(outcomes.size(), 2U);
    EXPECT_EQ(outcomes[0].out, "This program cannot be run in DOS mode.\r\r\n");
    EXPECT_EQ(outcomes[0].status, 1);
    EXPECT_EQ(outcomes[1].out, outcomes[0].out);
    EXPECT_EQ(outcomes[1].status, outcomes[0].status);
}

}  // namespace
