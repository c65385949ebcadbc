#include "store/work_files.h"

#include <memory>

#include "platform/file.h"
#include "screen/runtime.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "table/table_replace.h"
#include "values/text_case.h"

namespace kv::store {

namespace {

platform::FileSystem& files() { return engine().fileSystem(); }

// The station's lock file, opened (and made when missing); nullptr when it cannot be.
std::unique_ptr<platform::File> openLockFile(std::string_view station) {
  const std::string path = dataFile(workFileNames(station)[0] + ".lck");
  std::unique_ptr<platform::File> f;
  if (files().open(path, platform::OpenMode::ReadWrite, &f)) return f;
  // Made empty: a second program making it at the same moment truncates nothing of value.
  if (files().open(path, platform::OpenMode::Create, &f)) return f;
  return nullptr;
}

// Completes every replacement of a table that a kill cut off: the plan of such a replacement
// may still move one of the station's work tables into place. False when one could not be
// completed (it stays for the table's next open, and its source must stay too). fs answers the
// questions of which journals are there.
bool finishCutOffReplacements(platform::FileSystem& fs) {
  bool all = true;
  for (const TableDef& t : catalogue())
    if (!table::finishInterruptedReplace(fs, table::Engine::baseOf(tablePath(t.name)))) all = false;
  return all;
}

}  // namespace

std::array<std::string, 5> workFileNames(std::string_view station) {
  const std::string base = values::lowerAscii(station);
  return {base, base + "a", base + "b", base + "c", base + "d"};
}

void setWorkFileNames(std::string_view station) { st().station = std::string(station); }

const std::string& stationName() { return st().station; }

std::string workFile(int n) { return workFileNames(st().station)[static_cast<std::size_t>(n)]; }

void eraseWorkTable(std::string_view name) {
  for (const char* ext : {".dbf", ".dbt"}) (void)files().remove(dataFile(std::string(name) + ext));
}

void eraseWorkTableUnlessPending(std::string_view table, std::string_view work) {
  if (table::finishInterruptedReplace(files(), table::Engine::baseOf(tablePath(table)))) eraseWorkTable(work);
}

WorkFileUse::WorkFileUse() : runtime_(&st()) {
  if (runtime_->workFileUses++ > 0) return;
  const std::string temp = workFileNames(runtime_->station)[0];
  std::unique_ptr<platform::File> f = openLockFile(temp);
  // Without a lock file (a folder that takes no new file) the work files cannot be made either;
  // the operation goes on and reports that failure itself.
  if (!f) return;
  platform::LockResult r = f->lock(0, 1, true);
  if (r == platform::LockResult::Busy) {
    const std::string message = "Waiting for exclusive use of file " + temp + ". Please wait...";
    const std::string saved = ZAPISMLINE();
    FLASH(message);
    while (r == platform::LockResult::Busy) {
      if (runtime_->onPause) runtime_->onPause(message);
      (void)screen::rt().console.readKey(500);  // a key ends the pause early and is consumed
      r = f->lock(0, 1, true);
    }
    ZAPIRMLINE(saved);
  }
  if (r == platform::LockResult::Granted) runtime_->workFileLock = std::move(f);
}

WorkFileUse::~WorkFileUse() {
  if (--runtime_->workFileUses > 0) return;
  runtime_->workFileLock.reset();  // closing the open releases its lock
}

bool workTableExists(std::string_view station) {
  for (const std::string& name : {std::string(station), workFileNames(station)[0]})
    for (const char* ext : {".dbf", ".DBF"})
      if (files().exists(dataFile(name + ext))) return true;
  return false;
}

bool eraseWorkFiles(std::string_view station) {
  std::unique_ptr<platform::File> lock = openLockFile(station);
  if (!lock || lock->lock(0, 1, true) != platform::LockResult::Granted) return false;
  // One listing of the folder answers which journals and work files are there, instead of a
  // lookup or a removal for each of the ninety-odd names (each a round trip on a network share).
  // It stays right for the work files: no other program of the station makes them while this one
  // holds the lock, and a replacement finished here renames through the listing, which then
  // asks the file system again.
  platform::FolderNames listing(files(), dataFile(""));
  if (!finishCutOffReplacements(listing)) return false;
  const std::array<std::string, 5> asGiven{std::string(station), std::string(station) + 'A', std::string(station) + 'B',
                                           std::string(station) + 'C', std::string(station) + 'D'};
  const std::array<std::string, 5> onDisk = workFileNames(station);
  // The capital spellings are those earlier versions of the program made.
  for (const auto* names : {&onDisk, &asGiven})
    for (const std::string& name : *names)
      for (const char* ext : {".dbf", ".dbt", ".DBF", ".DBT"})
        if (const std::string path = dataFile(name + ext); listing.exists(path)) (void)files().remove(path);
  return true;
}

}  // namespace kv::store
