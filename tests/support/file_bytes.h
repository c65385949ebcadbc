// A file's bytes read or written whole, for tests that look at what the program wrote or put
// odd bytes in its way.
#pragma once

#include <string>

namespace kv::test {

// The whole file ("" when it cannot be read).
std::string readWhole(const std::string& path);
// Replaces the file's contents with bytes.
void writeWhole(const std::string& path, const std::string& bytes);

}  // namespace kv::test
