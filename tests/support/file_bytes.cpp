/*
 * Copies a file to or from a string in binary mode, so that line ends and NUL bytes pass
 * unchanged.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace kv::test {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace kv::test
