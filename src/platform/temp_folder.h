// Folders the commands make and remove as wholes: a new folder under a name no other process can
// take (a backup's work folder beside its target, a report's scratch folder), the folders of a
// path, a tree removed with everything in it.
#pragma once

#include <string>

#include "platform/file.h"

namespace kv::platform {

// Makes a new folder named prefix followed by six characters picked so that no other process
// gets the same, readable by its owner only; its path, or "" with *problem set.
std::string makeUniqueFolder(const std::string& prefix, std::string* problem);
// Makes the folder and the folders above it that are missing.
IoResult makeFolders(const std::string& path);
// Removes the folder with everything in it (a missing one is no error).
IoResult removeTree(const std::string& path);
// Whether the path is a folder that holds nothing.
bool isEmptyFolder(const std::string& path);

// A folder only this process uses, made under $TMPDIR (else /tmp) and removed with everything
// in it when the object ends: the place for a file the program writes only to hand it on (a
// report for standard output).
class TempFolder {
 public:
  // prefix: the start of the folder's name, saying whose it is.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path; "" when it could not be made, and problem() says why.
  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string path_, problem_;
};

}  // namespace kv::platform
