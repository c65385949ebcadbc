#include "table/regular_file.h"

namespace kv::table {

Status refuseSpecialFile(platform::FileSystem& fs, const std::string& path, std::string_view what) {
  switch (fs.kind(path)) {
    case platform::FileKind::Missing:
    case platform::FileKind::Regular: return Status::success();
    case platform::FileKind::Directory:
      return Status::invalid(std::string(what) + " " + path + " is a folder, not a file");
    case platform::FileKind::Other: break;
  }
  return Status::invalid(std::string(what) + " " + path + " is a device or a pipe, not a regular file");
}

}  // namespace kv::table
