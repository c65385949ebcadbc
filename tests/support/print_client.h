// Where the print server's client library lives on this machine, for the tests that check when
// the program loads it.
#pragma once

#include <string>

namespace kv::test {

// The file the loader finds for the library's name, as a path without links; "" when the library
// is not installed.
std::string printClientLibraryFile();

}  // namespace kv::test
