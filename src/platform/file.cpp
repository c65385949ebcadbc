#include "platform/file.h"

#include <algorithm>

namespace kv::platform {

namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

FolderNames::FolderNames(FileSystem& fs, std::string prefix) : fs_(fs), prefix_(std::move(prefix)) {
  listed_ = fs_.listFolder(prefix_, &names_);
  if (!listed_) return;
  std::sort(names_.begin(), names_.end());
  for (const std::string& n : names_) folded_.push_back(folded(n));
  std::sort(folded_.begin(), folded_.end());
}

bool FolderNames::exists(const std::string& path) {
  if (!listed_ || path.compare(0, prefix_.size(), prefix_) != 0) return fs_.exists(path);
  const std::string_view name = std::string_view(path).substr(prefix_.size());
  if (name.find('/') != std::string_view::npos) return fs_.exists(path);
  if (std::binary_search(names_.begin(), names_.end(), name)) return true;
  if (!std::binary_search(folded_.begin(), folded_.end(), folded(name))) return false;
  return fs_.exists(path);
}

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
