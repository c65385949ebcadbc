// The program's entry: wires the real terminal, clock and sound, runs KOVA, and restores the
// terminal on every way out. Returns the process exit status.
#pragma once

#include <string>

namespace kv::shell {

int runProgram(const std::string& word1, const std::string& word2);

}  // namespace kv::shell
