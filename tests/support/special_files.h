// The kinds of special file a test puts where a table, memo or index file should be: a pipe, a
// private null device made in the test's own folder (never the machine's), and a folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

namespace kv::test {

struct SpecialKind {
  const char* name;
  std::function<void(const std::string&)> make;  // makes one at the path (which must be free)
  std::filesystem::file_type type;
  const char* message;  // what the refusal says of it
};

inline const SpecialKind kSpecialKinds[] = {
    {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, std::filesystem::file_type::fifo,
     "is a device or a pipe, not a regular file"},
    {"a device", [](const std::string& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
     std::filesystem::file_type::character, "is a device or a pipe, not a regular file"},
    {"a folder", [](const std::string& p) { ASSERT_TRUE(std::filesystem::create_directory(p)); },
     std::filesystem::file_type::directory, "is a folder, not a file"},
};

}  // namespace kv::test
