// A file system that is full, for tests of what a failed write does to real files: a small
// memory file system mounted in a fresh folder and filled to the last byte, unmounted and removed
// when the object ends. Mounting needs root; a test skips when it cannot be had.
#pragma once

#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace kv::test {

class FullDisk {
 public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Whether the file system is mounted; "" or why not (then GTEST_SKIP with it).
  const std::string& unavailable() const { return unavailable_; }
  std::string file(std::string_view name) const { return dir_.file(name); }
  // Puts a file there (before fill()), then takes every byte that is left.
  void put(std::string_view name, const std::string& bytes);
  void fill();

 private:
  TempDir dir_{"kovasto-full"};
  bool mounted_ = false;
  std::string unavailable_;
};

}  // namespace kv::test
