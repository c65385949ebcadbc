#include "platform/file.h"

namespace kv::platform {

IoResult readWholeFile(FileSystem& fs, const std::string& path, std::string* out) {
  std::unique_ptr<File> file;
  if (IoResult r = fs.open(path, OpenMode::ReadOnly, &file); !r) return r;
  std::uint64_t size = 0;
  if (IoResult r = file->size(&size); !r) return r;
  out->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  IoResult r = file->read(0, out->size(), out->data(), &got);
  out->resize(r ? got : 0);
  return r;
}

}  // namespace kv::platform
