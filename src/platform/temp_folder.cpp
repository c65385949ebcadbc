/*
 * Makes and removes folders through mkdtemp and std::filesystem, handing failures back as text or
 * an IoResult because the filesystem calls are given an error_code.
 */
#include "platform/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kv::platform {

std::string makeUniqueFolder(const std::string& prefix, std::string* problem) {
  // mkdtemp writes the chosen characters over the six X's, so it needs a writable buffer that ends
  // in a null byte.
  std::vector<char> name(prefix.begin(), prefix.end());
  for (char c : std::string("XXXXXX")) name.push_back(c);
  name.push_back('\0');
  // mkdtemp picks the name and makes the folder (mode 0700) in one step, so no other process
  // can take the same one in between.
  if (::mkdtemp(name.data()) == nullptr) {
    if (problem) *problem = prefix + "XXXXXX: " + std::strerror(errno);
    return {};
  }
  return name.data();
}

IoResult makeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return ec ? IoResult::failure(path + ": " + ec.message()) : IoResult::success();
}

IoResult removeTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return ec ? IoResult::failure(path + ": " + ec.message()) : IoResult::success();
}

bool isEmptyFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec) && std::filesystem::is_empty(path, ec) && !ec;
}

TempFolder::TempFolder(const std::string& prefix) {
  // A TMPDIR that is set but empty counts as unset; a prefix "report" then gives /tmp/report- and
  // six characters.
  const char* base = std::getenv("TMPDIR");
  path_ = makeUniqueFolder(std::string(base && *base ? base : "/tmp") + "/" + prefix + "-", &problem_);
}

TempFolder::~TempFolder() {
  // An empty path means no folder was made, so nothing is removed.
  if (!path_.empty()) (void)removeTree(path_);
}

}  // namespace kv::platform
