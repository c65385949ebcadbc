/*
 * Asks the file system what lies at a path and turns a folder, device or pipe into an Invalid
 * status. Both public functions leave the wording to refuseKind() and differ only in how they
 * answer a missing file.
 */
#include "table/regular_file.h"

namespace kv::table {

namespace {

Status refuseKind(platform::FileKind kind, const std::string& path, std::string_view what) {
  switch (kind) {
    // Missing passes here; requireRegularFile() has already answered it before calling.
    case platform::FileKind::Missing:
    case platform::FileKind::Regular: return Status::success();
    case platform::FileKind::Directory:
      return Status::invalid(std::string(what) + " " + path + " is a folder, not a file");
    case platform::FileKind::Other: break;
  }
  return Status::invalid(std::string(what) + " " + path + " is a device or a pipe, not a regular file");
}

}  // namespace

Status refuseSpecialFile(platform::FileSystem& fs, const std::string& path, std::string_view what) {
  return refuseKind(fs.kind(path), path, what);
}

Status requireRegularFile(platform::FileSystem& fs, const std::string& path, std::string_view what,
                          std::string notFound) {
  const platform::FileKind kind = fs.kind(path);
  if (kind == platform::FileKind::Missing) return Status::notFound(std::move(notFound));
  return refuseKind(kind, path, what);
}

}  // namespace kv::table
