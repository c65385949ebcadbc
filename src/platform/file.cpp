/*
 * Answers questions about the names of one folder from two sorted forms of a single listing, and
 * reads small files whole. The constructor takes the listing; exists() and kind() both go through
 * find() and ask the wrapped file system only where it cannot tell.
 */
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
  listed_ = fs_.listFolder(prefix_, &entries_);
  if (!listed_) return;
  std::sort(entries_.begin(), entries_.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& e : entries_) folded_.push_back(folded(e.name));
  // Folding can change the order ("B" sorts before "a", "b" after it), so the binary search in
  // find() needs this second sort.
  std::sort(folded_.begin(), folded_.end());
}

FolderNames::Listed FolderNames::find(const std::string& path, const FolderEntry** entry) const {
  if (!listed_ || path.compare(0, prefix_.size(), prefix_) != 0) return Listed::Unknown;
  const std::string_view name = std::string_view(path).substr(prefix_.size());
  // With prefix "data/", "data/x" is searched as "x", while "data/" itself and "data/sub/x" are
  // left to a lookup.
  if (name.empty() || name.find('/') != std::string_view::npos) return Listed::Unknown;
  auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const FolderEntry& e, std::string_view n) { return e.name < n; });
  if (at != entries_.end() && at->name == name) {
    *entry = &*at;
    // The entry points into entries_, which nothing changes after the constructor.
    return Listed::Exactly;
  }
  return std::binary_search(folded_.begin(), folded_.end(), folded(name)) ? Listed::Unknown : Listed::Absent;
}

bool FolderNames::exists(const std::string& path) {
  const FolderEntry* entry = nullptr;
  switch (find(path, &entry)) {
    case Listed::Exactly: return true;
    case Listed::Absent: return false;
    case Listed::Unknown: break;
  }
  return fs_.exists(path);
}

FileKind FolderNames::kind(const std::string& path) {
  const FolderEntry* entry = nullptr;
  switch (find(path, &entry)) {
    case Listed::Exactly:
      if (entry->kind) return *entry->kind;
      // Listed without a kind: the name is there, but only a lookup tells what it is.
      break;
    case Listed::Absent: return FileKind::Missing;
    case Listed::Unknown: break;
  }
  return fs_.kind(path);
}

IoResult readWholeFile(FileSystem& fs, const std::string& path, std::string* out) {
  std::unique_ptr<File> file;
  if (IoResult r = fs.open(path, OpenMode::ReadOnly, &file); !r) return r;
  std::uint64_t size = 0;
  if (IoResult r = file->size(&size); !r) return r;
  out->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  IoResult r = file->read(0, out->size(), out->data(), &got);
  // A file that shrank after size() leaves a shorter text, and a failed read an empty one; a
  // failed open or size() returns earlier, with out untouched.
  out->resize(r ? got : 0);
  return r;
}

}  // namespace kv::platform
