// SPDX-License-Identifier: MIT
// Runs the fuzz target over the files (or the files of the directories)
// named on the command line, once each, so that the seed corpus is checked
// by every build, not only by the one made for libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// False, having said why, when the file cannot be read.
bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
    return true;
}

}  // namespace

// Fails on a path that is neither a directory nor a readable file, and on
// a directory with nothing in it: a corpus that is not there checks nothing.
int main(int argc, char** argv) {
    std::size_t inputs = 0;
    bool readable = argc > 1;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path{argv[i]};
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::size_t found = 0;
            for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
                ++found;
                if (replay(entry.path())) {
                    ++inputs;
                } else {
                    readable = false;
                }
            }
            if (error || found == 0) {
                std::fprintf(stderr, "fuzz_replay: no inputs in %s\n", path.c_str());
                readable = false;
            }
        } else if (replay(path)) {
            ++inputs;
        } else {
            readable = false;
        }
    }
    std::printf("replayed %zu inputs\n", inputs);
    return readable && inputs > 0 ? 0 : 1;
}
