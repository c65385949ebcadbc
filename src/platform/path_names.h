// The parts of a file's path, as the program names its files: the folder with its final slash
// ("" for a bare name) and the name in it; and whether a name read from a file (a journal's) stays
// in the folder it is read in.
#pragma once

#include <string>

namespace kv::platform {

inline std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

inline std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// No folder part, not "." or ".." (nor any name that begins with a dot), no control characters.
inline bool plainName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace kv::platform
