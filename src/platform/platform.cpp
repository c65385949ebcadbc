/*
 * Looks up facts about the running process, turning a failed lookup into an empty string.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kv::platform {

std::string systemEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // A null pointer must not reach std::string; unset and empty variables therefore read alike.
  return v ? std::string(v) : std::string();
}

std::string runningProgramPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string currentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  // In the root directory this yields "//".
  return ec ? std::string() : p.string() + "/";
}

}  // namespace kv::platform
