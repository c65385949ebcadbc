/*
 * Does no work of its own and always returns exit status 0.
 */
#include "shell/kova.h"

namespace kv::shell {

int runProgram(const std::string&, const std::string&) { return 0; }

}  // namespace kv::shell
