// SPDX-License-Identifier: MIT
#include "dialogue/dialogue.hpp"
#include "platform/posix/options.hpp"

int main(int argc, char** argv) {
    // A run without arguments pays one comparison for the options.
    if (argc > 1) {
        answer_arguments(argc, argv);
    }
    terminate_with_return_code(run_dialogue());
}
