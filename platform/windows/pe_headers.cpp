// SPDX-License-Identifier: MIT
// compleanno.exe's headers made to fit in 512 bytes, run on the linker's
// output: `pe_headers IN OUT`. GNU ld puts the PE headers at 128 bytes,
// after its DOS program, and with four sections they then pass 512 and
// take 1,024 bytes of the file. Here the DOS program's code goes into the
// DOS header's reserved words and its message right after the header, so
// that DOS still prints the same line and ends with 1; the PE headers
// follow at 0x70, with the data directories after the last one in use
// left out (all of them zero, as the loader reads those past the count);
// every section's raw data moves down by what the headers shrank, and the
// checksum is made again. Nothing else changes: the sections' bytes,
// addresses and flags, the image's characteristics. Anything this does
// not know (symbols, a certificate, a debug directory, bytes past the
// last section) is refused, so that no file offset is left wrong.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

struct refusal {
    std::string why;
};

std::uint32_t read_le(const bytes& file, std::size_t at, std::size_t width) {
    if (at + width > file.size()) {
        throw refusal{"the file ends inside its headers"};
    }
    std::uint32_t value = 0;
    for (std::size_t i = width; i > 0; --i) {
        value = (value << 8U) | file[at + i - 1];
    }
    return value;
}

void write_le(bytes& file, std::size_t at, std::size_t width, std::uint32_t value) {
    for (std::size_t i = 0; i < width; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (8U * i));
    }
}

// The DOS program, as ld's: DS set to the code's segment, the message
// written by INT 21h function 9, the end by function 4Ch with 1. Its code
// sits at 0x1c, in the header's reserved words, its message at 0x40.
constexpr std::size_t dos_code_at = 0x1c;
constexpr std::size_t dos_message_at = 0x40;
constexpr std::uint8_t dos_code[] = {0x0e, 0x1f, 0xba, dos_message_at, 0x00, 0xb4, 0x09,
                                     0xcd, 0x21, 0xb8, 0x01, 0x4c, 0xcd, 0x21};
constexpr char dos_message[] = "This program cannot be run in DOS mode.\r\r\n$";
constexpr std::size_t pe_at = 0x70;

// The DOS header: the image DOS loads is the file's first pe_at bytes,
// from the start (no header paragraphs), entered at the code.
void put_dos_part(bytes& out) {
    out[0] = 'M';
    out[1] = 'Z';
    write_le(out, 0x02, 2, pe_at);   // bytes in the last page
    write_le(out, 0x04, 2, 1);       // pages
    write_le(out, 0x08, 2, 0);       // header paragraphs
    write_le(out, 0x0a, 2, 0);       // least memory past the image
    write_le(out, 0x0c, 2, 0xffff);  // most memory
    write_le(out, 0x10, 2, 0xb8);    // SP, in the image's segment
    write_le(out, 0x14, 2, dos_code_at);  // IP, CS 0
    write_le(out, 0x18, 2, 0x40);    // relocations' place, none
    std::memcpy(&out[dos_code_at], dos_code, sizeof dos_code);
    write_le(out, 0x3c, 4, pe_at);
    std::memcpy(&out[dos_message_at], dos_message, sizeof dos_message - 1);
}

// The PE checksum: the file's 16-bit words summed with their carries, the
// checksum's own field taken as zero, plus the file's length.
std::uint32_t checksum(const bytes& file, std::size_t field) {
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < file.size(); at += 2) {
        if (at == field || at == field + 2) {
            continue;
        }
        std::uint32_t word = file[at];
        if (at + 1 < file.size()) {
            word |= static_cast<std::uint32_t>(file[at + 1]) << 8U;
        }
        sum += word;
        sum = (sum & 0xffffU) + (sum >> 16U);
    }
    sum = (sum & 0xffffU) + (sum >> 16U);
    return static_cast<std::uint32_t>(sum + file.size());
}

bytes rewrite(const bytes& in) {
    if (read_le(in, 0, 2) != 0x5a4d) {
        throw refusal{"no MZ header"};
    }
    const std::size_t pe = read_le(in, 0x3c, 4);
    if (read_le(in, pe, 4) != 0x4550) {
        throw refusal{"no PE signature"};
    }
    const std::size_t coff = pe + 4;
    if (read_le(in, coff, 2) != 0x8664) {
        throw refusal{"not an x86-64 image"};
    }
    const std::size_t sections = read_le(in, coff + 2, 2);
    if (read_le(in, coff + 8, 4) != 0 || read_le(in, coff + 12, 4) != 0) {
        throw refusal{"the image has a symbol table"};
    }
    const std::size_t optional_size = read_le(in, coff + 16, 2);
    const std::size_t optional = coff + 20;
    if (read_le(in, optional, 2) != 0x20b) {
        throw refusal{"not a PE32+ optional header"};
    }
    constexpr std::size_t directories_at = 112;
    const std::size_t directories = read_le(in, optional + 108, 4);
    if (directories_at + 8 * directories != optional_size) {
        throw refusal{"the optional header's size does not match its data directories"};
    }
    // The certificate table and the debug directory hold file offsets.
    for (const std::size_t entry : {4U, 6U}) {
        if (entry < directories && (read_le(in, optional + directories_at + 8 * entry, 4) != 0 ||
                                    read_le(in, optional + directories_at + 8 * entry + 4, 4) != 0)) {
            throw refusal{entry == 4 ? "the image is signed" : "the image has a debug directory"};
        }
    }
    std::size_t kept = 0;
    for (std::size_t entry = 0; entry < directories; ++entry) {
        if (read_le(in, optional + directories_at + 8 * entry, 4) != 0 ||
            read_le(in, optional + directories_at + 8 * entry + 4, 4) != 0) {
            kept = entry + 1;
        }
    }
    const std::uint32_t file_alignment = read_le(in, optional + 36, 4);
    if (file_alignment < 0x200 || (file_alignment & (file_alignment - 1)) != 0) {
        throw refusal{"a file alignment that is no power of two from 512"};
    }
    const std::uint32_t old_headers = read_le(in, optional + 60, 4);
    const std::size_t table = optional + optional_size;
    const std::size_t new_optional_size = directories_at + 8 * kept;
    const std::size_t new_table = pe_at + 4 + 20 + new_optional_size;
    const std::size_t headers_end = new_table + 40 * sections;
    const std::uint32_t new_headers =
        (static_cast<std::uint32_t>(headers_end) + file_alignment - 1) & ~(file_alignment - 1);
    if (table + 40 * sections > old_headers || new_headers > old_headers) {
        throw refusal{"the headers do not fit where they were"};
    }
    const std::uint32_t shift = old_headers - new_headers;

    // The sections' raw data, one after the other from the end of the
    // headers to the end of the file, so that moving it all moves each.
    std::uint32_t expected = old_headers;
    for (std::size_t i = 0; i < sections; ++i) {
        const std::size_t header = table + 40 * i;
        const std::uint32_t raw_size = read_le(in, header + 16, 4);
        const std::uint32_t raw_at = read_le(in, header + 20, 4);
        if (read_le(in, header + 24, 4) != 0 || read_le(in, header + 28, 4) != 0 ||
            read_le(in, header + 32, 4) != 0) {
            throw refusal{"a section has relocations or line numbers"};
        }
        if (raw_size == 0) {
            continue;
        }
        if (raw_at != expected) {
            throw refusal{"the sections' raw data is not one run after the headers"};
        }
        expected = raw_at + raw_size;
    }
    if (expected != in.size()) {
        throw refusal{"the file does not end with its last section"};
    }

    bytes out(new_headers, 0);
    put_dos_part(out);
    std::memcpy(&out[pe_at], &in[pe], 4 + 20 + new_optional_size);
    write_le(out, pe_at + 4 + 16, 2, static_cast<std::uint32_t>(new_optional_size));
    const std::size_t new_optional = pe_at + 4 + 20;
    write_le(out, new_optional + 108, 4, static_cast<std::uint32_t>(kept));
    write_le(out, new_optional + 60, 4, new_headers);
    std::memcpy(&out[new_table], &in[table], 40 * sections);
    for (std::size_t i = 0; i < sections; ++i) {
        const std::size_t header = new_table + 40 * i;
        if (read_le(out, header + 16, 4) != 0) {
            write_le(out, header + 20, 4, read_le(out, header + 20, 4) - shift);
        }
    }
    out.insert(out.end(), in.begin() + old_headers, in.end());
    write_le(out, new_optional + 64, 4, checksum(out, new_optional + 64));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pe_headers IN OUT\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "pe_headers: cannot read %s\n", argv[1]);
        return 1;
    }
    const bytes in{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    try {
        const bytes out = rewrite(in);
        std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        output.close();
        std::error_code failed;
        // Executable as the linker's output is.
        std::filesystem::permissions(argv[2], std::filesystem::status(argv[1]).permissions(), failed);
        if (!output || failed) {
            std::fprintf(stderr, "pe_headers: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const refusal& r) {
        std::fprintf(stderr, "pe_headers: %s: %s\n", argv[1], r.why.c_str());
        return 1;
    }
    return 0;
}
