#include "dialogue/dialogue.hpp"

int main() { run_dialogue(); }
