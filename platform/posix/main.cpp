#include "dialogue/dialogue.hpp"

int main() { terminate_with_return_code(run_dialogue()); }
