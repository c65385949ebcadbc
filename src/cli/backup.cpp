#include "cli/backup.h"

#include "cli/cli_options.h"
#include "platform/temp_folder.h"
#include "shell/start_up.h"
#include "store/catalogue.h"
#include "table/engine.h"
#include "table/index_file.h"
#include "table/rollback_journal.h"
#include "table/table_replace.h"

namespace kv::cli {

using table::DbfFile;
using table::Status;

namespace {

constexpr std::size_t kCopyBytes = 1 << 20;

using table::io;

// One table held for the copy: its shared open and its change lock.
struct HeldTable {
  const store::TableDef* def = nullptr;
  TableFiles files;                      // the shared open
  std::unique_ptr<platform::File> lock;  // the change lock, taken exclusively through this open
};

void letGo(std::vector<HeldTable>& held) {
  for (HeldTable& h : held)
    if (h.lock) h.lock->unlock(DbfFile::kTransactionLockByte, 1);
  held.clear();
}

// Every table of the folder held at once, or Busy (nothing held) when another station has one.
Status holdAll(CliContext& cx, std::vector<HeldTable>& held) {
  for (const store::TableDef& t : store::catalogue()) {
    const std::string base = cx.path(t.name);
    if (!cx.files.exists(base + ".dbf")) continue;
    HeldTable h;
    h.def = &t;
    Status s = table::finishInterruptedReplace(cx.files, base);
    if (s) s = openTableFiles(cx, base, &h.files);
    if (s) s = io(cx.files.open(base + ".dbf", platform::OpenMode::ReadWrite, &h.lock));
    if (s) {
      switch (h.lock->lock(DbfFile::kTransactionLockByte, 1, true)) {
        case platform::LockResult::Granted: break;
        case platform::LockResult::Busy:
          h.lock.reset();
          s = Status::busy("table " + base + ".dbf is being changed by another station");
          break;
        default: h.lock.reset(); s = Status::ioError("cannot lock table " + base + ".dbf");
      }
    }
    // A change a killed station left is undone now, under the lock, as any open would undo it.
    if (s && cx.files.exists(table::rollbackJournalPath(base)))
      s = table::recoverHeld(cx.files, *h.lock, base, false, cx.clock);
    if (!s) {
      if (h.lock) h.lock->unlock(DbfFile::kTransactionLockByte, 1);
      letGo(held);
      return s;
    }
    held.push_back(std::move(h));
  }
  return Status::success();
}

// Copies one file of the data folder into the work folder: written under a name of its own,
// synced, and renamed (the rename syncs the folder).
Status copyFile(CliContext& cx, const std::string& name, const std::string& into) {
  std::unique_ptr<platform::File> from, to;
  if (Status s = io(cx.files.open(cx.path(name), platform::OpenMode::ReadOnly, &from)); !s) return s;
  const std::string part = into + "/" + name + ".part";
  if (Status s = io(cx.files.open(part, platform::OpenMode::Create, &to)); !s) return s;
  std::uint64_t size = 0;
  if (Status s = io(from->size(&size)); !s) return s;
  std::string buffer(kCopyBytes, '\0');
  for (std::uint64_t at = 0; at < size;) {
    std::size_t got = 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBytes, size - at));
    if (Status s = io(from->read(at, want, buffer.data(), &got)); !s) return s;
    if (got == 0) return Status::ioError(cx.path(name) + " became shorter while it was copied");
    if (Status s = io(to->write(at, std::string_view(buffer.data(), got))); !s) return s;
    at += got;
  }
  if (Status s = io(to->sync()); !s) return s;
  return io(cx.files.rename(part, into + "/" + name));
}

Status copyAll(CliContext& cx, const std::vector<HeldTable>& held, const std::string& into) {
  std::vector<std::string> names;
  for (const HeldTable& h : held) {
    names.push_back(h.def->name + ".dbf");
    if (h.files.dbf->hasMemo()) names.push_back(h.def->name + ".dbt");
    for (const store::IndexDef& d : h.def->indexes) names.push_back(d.file + ".kvx");
  }
  names.push_back(std::string(shell::kAppId) + ".CNF");
  for (const std::string& name : names) {
    // A missing memo or index file is missing in the copy too (the program rebuilds an index).
    if (!cx.files.exists(cx.path(name))) continue;
    if (Status s = copyFile(cx, name, into); !s) return s;
  }
  return Status::success();
}

// An index file that a station had open while it was copied carries the mark of an open that has
// not synced (a writer's normal working state), and a copy opened alone would take it for one a
// crash left: each such copy is built afresh from its copied table, which holds the same entries.
Status settleIndexes(CliContext& cx, const store::TableDef& t, const std::string& into) {
  std::vector<table::IndexSpec> rebuild;
  for (const store::IndexDef& d : t.indexes) {
    const std::string path = into + "/" + d.file + ".kvx";
    if (!cx.files.exists(path)) continue;
    std::unique_ptr<table::IndexFile> ix;
    const Status s = table::IndexFile::openForReading(cx.files, path, &ix);
    if (s) continue;
    if (s.code() != Status::Code::Corrupt) return s;
    rebuild.push_back({d.file, d.expression, true});
  }
  if (rebuild.empty()) return Status::success();
  table::Engine engine(cx.files);
  table::OpenOptions options;  // exclusive: the copy is this command's alone
  options.indexes = std::move(rebuild);
  const Status s = engine.open(into + "/" + t.name + ".dbf", options);
  engine.closeAll();
  return s;
}

// The folder named, without the slashes a user may end it with.
std::string withoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

int runBackup(CliContext& cx, const std::string& folder, bool quiet, std::ostream& said) {
  const std::string target = withoutTrailingSlashes(folder);
  if (cx.files.kind(target) != platform::FileKind::Missing && !platform::isEmptyFolder(target)) {
    cx.messages << "kovasto: " << folder << " exists and is not an empty folder; a backup goes into a new one\n";
    return kExitCannotRun;
  }
  // The copy is made in a new folder beside the target, under a name no one else uses, and
  // renamed into place when it is complete.
  std::string problem;
  const std::string work = platform::makeUniqueFolder(target + ".kovasto-backup-", &problem);
  if (work.empty()) {
    cx.messages << "kovasto: cannot make a folder beside " << folder << ": " << problem << "\n";
    return kExitCannotRun;
  }
  std::vector<HeldTable> held;
  Status s = retryWhileBusy(cx, "Waiting for the other stations' changes to end. Please wait...",
                            [&] { return holdAll(cx, held); });
  if (s && held.empty()) s = Status::notFound("there is no inventory in " + (cx.folder.empty() ? "." : cx.folder));
  if (s) s = copyAll(cx, held, work);
  std::vector<const store::TableDef*> copied;
  for (const HeldTable& h : held) copied.push_back(h.def);
  letGo(held);  // the stations go on; what is left to do is on the copy only
  for (const store::TableDef* t : copied)
    if (s) s = settleIndexes(cx, *t, work);
  if (s) s = io(cx.files.rename(work, target));
  if (!s) {
    (void)platform::removeTree(work);
    cx.messages << "kovasto: the backup was not made: " << s.message() << "\n";
    return s.code() == Status::Code::NotFound ? kExitCannotRun : exitStatusOf(s);
  }
  if (!quiet) said << "kovasto: backed up the inventory into " << target << "\n";
  return kExitOk;
}

}  // namespace kv::cli
