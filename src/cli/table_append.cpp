#include "cli/table_append.h"

#include "table/table_replace.h"

namespace kv::cli {

using table::Status;

namespace {

constexpr std::size_t kCopyBytes = 1 << 20;
constexpr std::size_t kBatchBytes = 256 * 1024;

Status io(const platform::IoResult& r) { return r ? Status::success() : Status::ioError(r.message); }

// A byte-for-byte copy of one file, synced.
Status copyFile(platform::FileSystem& fs, const std::string& from, const std::string& to) {
  std::unique_ptr<platform::File> in, out;
  if (Status s = io(fs.open(from, platform::OpenMode::ReadOnly, &in)); !s) return s;
  if (Status s = io(fs.open(to, platform::OpenMode::Create, &out)); !s) return s;
  std::string buf(kCopyBytes, '\0');
  for (std::uint64_t at = 0;;) {
    std::size_t got = 0;
    if (Status s = io(in->read(at, buf.size(), buf.data(), &got)); !s) return s;
    if (got == 0) break;
    if (Status s = io(out->write(at, std::string_view(buf.data(), got))); !s) return s;
    at += got;
  }
  return io(out->sync());
}

// The copy of the table with the new records appended, synced and closed.
Status buildCopy(table::Engine& engine, table::WorkArea& area, const std::string& copy,
                 const std::vector<NewRecord>& records) {
  platform::FileSystem& fs = engine.fileSystem();
  const std::string memoPath = area.base() + ".dbt";
  if (Status s = copyFile(fs, area.dbfPath(), copy + ".dbf"); !s) return s;
  const bool memo = fs.exists(memoPath);
  if (memo) {
    if (Status s = copyFile(fs, memoPath, copy + ".dbt"); !s) return s;
  }
  std::unique_ptr<table::DbfFile> dbf;
  std::unique_ptr<table::MemoFile> memoFile;
  if (Status s = table::DbfFile::open(fs, copy + ".dbf", false, &dbf); !s) return s;
  if (dbf->hasMemo()) {
    if (!memo) return Status::corrupt("memo file " + memoPath + " is missing");
    if (Status s = table::MemoFile::open(fs, copy + ".dbt", false, &memoFile); !s) return s;
    memoFile->setWindows1252(dbf->windows1252());
  }
  std::string batch;
  std::uint32_t n = 0;
  for (const NewRecord& rec : records) {
    std::string bytes = rec.bytes;
    for (const auto& [field, text] : rec.memos) {
      std::uint32_t block = 0;
      if (Status s = memoFile->write(text, &block); !s) return s;
      bytes.replace(dbf->fieldOffset(static_cast<std::size_t>(field)), 10, table::memoReference(block));
    }
    batch += bytes;
    if (++n, batch.size() >= kBatchBytes) {
      if (Status s = dbf->appendRecords(batch, n, engine.today()); !s) return s;
      batch.clear();
      n = 0;
    }
  }
  if (n > 0) {
    if (Status s = dbf->appendRecords(batch, n, engine.today()); !s) return s;
  }
  if (memoFile) {
    if (Status s = memoFile->sync(); !s) return s;
  }
  return dbf->sync();
}

}  // namespace

Status appendAllOrNothing(table::Engine& engine, const std::vector<TableAppend>& tables, bool* appended) {
  *appended = false;
  if (tables.empty()) return Status::success();
  platform::FileSystem& fs = engine.fileSystem();
  auto copyOf = [](const TableAppend& t) { return t.area->base() + ".imp"; };
  // Refused on the table itself, so that the message names it rather than the copy.
  for (const TableAppend& t : tables)
    if (Status s = t.area->checkAppend(); !s) return s;
  auto removeCopies = [&] {
    for (const TableAppend& t : tables) {
      (void)fs.remove(copyOf(t) + ".dbf");
      (void)fs.remove(copyOf(t) + ".dbt");
    }
  };
  for (const TableAppend& t : tables) {
    if (Status s = buildCopy(engine, *t.area, copyOf(t), t.records); !s) {
      removeCopies();
      return s;
    }
  }
  for (const TableAppend& t : tables) {
    for (const auto& ix : t.indexes) {
      if (Status s = io(fs.remove(t.area->indexPath(ix.name))); !s) {
        removeCopies();
        return s;
      }
    }
  }
  std::vector<std::pair<table::WorkArea*, std::string>> parts;
  for (const TableAppend& t : tables) parts.emplace_back(t.area, copyOf(t));
  const std::string leader = tables.back().area->base();
  if (Status s = engine.replaceTables(parts); !s) {
    // Before the leader's journal the old tables stand and the copies can go; once it is
    // written, the next open finishes the replacement from the copies, which must then stay.
    // Its journal gone with its copy means the replacement was carried out.
    if (table::replacementDecided(fs, leader) || !fs.exists(copyOf(tables.back()) + ".dbf")) *appended = true;
    else removeCopies();
    return s;
  }
  *appended = true;
  Status first = Status::success();
  for (const TableAppend& t : tables) {
    Status s = t.area->setIndexes(t.indexes);
    for (const auto& ix : t.indexes) {
      // Built afresh where the old index file was removed: it takes its table's identity.
      if (Status k = io(fs.keepIdentity(t.area->dbfPath(), t.area->indexPath(ix.name))); s && !k) s = k;
    }
    if (!s && first) first = s;
  }
  return first;
}

}  // namespace kv::cli
