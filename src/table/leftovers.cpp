#include "table/leftovers.h"

#include <memory>

#include "table/dbf_file.h"
#include "table/index_page.h"

namespace kv::table {

namespace {

using platform::FileKind;
using platform::LockResult;

// The copies of the table itself (not of its index files).
std::vector<std::string> tableCopies(const std::string& base) {
  return {base + ".new.dbf", base + ".new.dbt", base + ".imp.dbf", base + ".imp.dbt",
          base + ".rpl.dbf", base + ".rpl.dbt", base + ".kvj.tmp"};
}

bool journalWaiting(platform::FileSystem& fs, const std::string& base) { return fs.exists(base + ".kvj"); }

// Whether another open holds the table's open lock exclusively (a rewrite of the table is
// running), asked without taking anything. A table that is missing has no such open; one that
// cannot be opened or asked counts as held, so that its copies stay.
bool rewriteRunning(platform::FileSystem& fs, const std::string& dbf) {
  FileKind kind = fs.kind(dbf);
  if (kind == FileKind::Missing) return false;
  if (kind != FileKind::Regular) return true;
  std::unique_ptr<platform::File> f;
  if (!fs.open(dbf, platform::OpenMode::ReadOnly, &f)) return true;
  return f->test(DbfFile::kOpenLockByte, 1, false) != LockResult::Granted;
}

// Whether an index build holds its new file (its presence lock, taken as the file is made). A
// file that cannot be asked counts as held.
bool buildRunning(platform::FileSystem& fs, const std::string& copy) {
  if (fs.kind(copy) != FileKind::Regular) return false;
  std::unique_ptr<platform::File> f;
  if (!fs.open(copy, platform::OpenMode::ReadOnly, &f)) return true;
  return f->test(kvx::kPresenceLock, 1, true) != LockResult::Granted;
}

}  // namespace

std::vector<std::string> copyNames(const std::string& base, const std::vector<std::string>& indexPaths) {
  std::vector<std::string> names = tableCopies(base);
  for (const std::string& ix : indexPaths) names.push_back(ix + ".new");
  return names;
}

namespace {

// Whether any of the copy names is there: through the listing when there is one.
bool anyCopy(platform::FileSystem& fs, const std::string& base, const std::vector<std::string>& indexPaths,
             platform::FolderNames* listing) {
  for (const std::string& copy : copyNames(base, indexPaths))
    if (listing ? listing->exists(copy) : fs.exists(copy)) return true;
  return false;
}

}  // namespace

std::vector<std::string> findLeftovers(platform::FileSystem& fs, const std::string& base,
                                       const std::vector<std::string>& indexPaths, platform::FolderNames* listing) {
  std::vector<std::string> found;
  const bool any = anyCopy(fs, base, indexPaths, listing);
  if (!any || journalWaiting(fs, base) || rewriteRunning(fs, base + ".dbf")) return found;
  for (const std::string& copy : tableCopies(base))
    if (fs.exists(copy)) found.push_back(copy);
  // Under a shared open (a station rebuilding a missing index) only the build's own lock tells.
  for (const std::string& ix : indexPaths) {
    const std::string copy = ix + ".new";
    if (fs.exists(copy) && !buildRunning(fs, copy)) found.push_back(copy);
  }
  return found;
}

std::vector<std::string> removeLeftovers(platform::FileSystem& fs, const std::string& base,
                                         const std::vector<std::string>& indexPaths, platform::FolderNames* listing) {
  std::vector<std::string> removed;
  std::vector<std::string> present;
  if (!anyCopy(fs, base, indexPaths, listing)) return removed;
  for (const std::string& copy : copyNames(base, indexPaths))
    if (fs.exists(copy)) present.push_back(copy);
  // Nearly always there is none, and then the table is not locked at all, so that a start of the
  // program does not make the stations that use the table wait for a moment.
  if (present.empty()) return removed;
  const std::string dbf = base + ".dbf";
  // Held for the whole removal: no rewrite of the table (nor an index build over it) can start
  // while this open holds the open lock exclusively, and none was running when it was granted.
  std::unique_ptr<platform::File> held;
  switch (fs.kind(dbf)) {
    case FileKind::Missing: break;
    case FileKind::Regular:
      if (!fs.open(dbf, platform::OpenMode::ReadWrite, &held)) return removed;
      if (held->lock(DbfFile::kOpenLockByte, 1, true) != LockResult::Granted) return removed;
      break;
    default: return removed;  // not a table: the check names it, nothing here touches its folder
  }
  // Looked at under the lock: a replacement that stopped after writing its journal still needs
  // its copies.
  if (journalWaiting(fs, base)) return removed;
  for (const std::string& copy : present)
    if (fs.exists(copy) && fs.remove(copy)) removed.push_back(copy);
  return removed;
}

}  // namespace kv::table
