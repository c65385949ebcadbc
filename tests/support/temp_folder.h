// Fresh folders for tests, each under the system's temporary folder and removed with everything
// in it when its object ends, so that no test sees what another left.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::test {

// Makes a new, empty folder whose name begins with prefix; throws when none can be made.
std::filesystem::path makeTempFolder(std::string_view prefix);

// A fresh folder, removed at the end.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "kovasto-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // The path of a file in the folder.
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// A fresh folder that is the current directory while the object lives; the previous current
// directory comes back at its end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  TempDir dir_;
  std::filesystem::path path_;
};

}  // namespace kv::test
