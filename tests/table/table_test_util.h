// Shared pieces of the table tests: a fresh folder per test and small helpers.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/headless.h"
#include "support/temp_folder.h"
#include "table/engine.h"

namespace kv::test {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

#define KV_OK(expr)                                 \
  do {                                              \
    ::kv::table::Status kv_s_ = (expr);             \
    ASSERT_TRUE(kv_s_.isOk()) << kv_s_.message();   \
  } while (0)

}  // namespace kv::test
