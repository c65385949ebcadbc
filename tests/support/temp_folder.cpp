/*
 * Makes uniquely named folders with mkdtemp and ties their removal, and the switch of the current
 * directory, to the lifetime of objects.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace kv::test {

std::filesystem::path makeTempFolder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
  return pattern;
}

TempDir::TempDir(std::string_view prefix) : path_(makeTempFolder(prefix).string()) {}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempFolder::TempFolder() : previous_(std::filesystem::current_path()), dir_("kovasto-shell"), path_(dir_.path()) {
  std::filesystem::current_path(path_);
}

// The body runs before dir_ is destroyed, so the process has left the folder by the time it is
// removed.
TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

}  // namespace kv::test
