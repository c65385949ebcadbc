// The table engine of one station: its open work areas addressed by alias, the current one, and
// the operations over whole tables (create, copy, append from, sort, pack, zap, crash-safe
// replacement). Tests create several engines on one folder to play several stations.
//
// Aliases are the file name without folder and extension, in capitals; a table is open at most
// once per engine. Opening shared takes the table's open lock shared, opening exclusive takes it
// exclusively; either answers Busy at once when another station's open conflicts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "table/field.h"
#include "table/status.h"
#include "table/work_area.h"
#include "values/date_format.h"
#include "values/date_provider.h"

namespace kv::table {

struct OpenOptions {
  bool shared = false;    // false: exclusive use
  bool readOnly = false;  // no writes through this area (still takes the open lock)
  std::vector<IndexSpec> indexes;
  Progress progress;                // called while a missing index is rebuilt
  std::size_t indexCachePages = 0;  // pages each index file keeps in memory (0: its default)
  // false: the area is left unpositioned, for a caller that sets its index files next and goes
  // to the top in that order itself (the move in record order would be reads for nothing).
  bool positioned = true;
};

// One field's value carried into a new table by copy or append-from, and how N values that do
// not fit the new field are treated.
enum class NumericFit {
  CarryRule,  // N fields carry only when the integer width does not shrink (carriesOver)
  Asterisks,  // every N value is written, too-wide ones as asterisks (read back as 0)
};

class Engine {
 public:
  // clock gives the date of last update written into table headers and paces the waits for
  // other stations' locks (the platform's system clock when null); dates gives the settings index and relation
  // expressions evaluate with: the store's runtime passes the program's provider, and an engine given none (tools,
  // table tests) reads the start-up format with its own clock's year.
  explicit Engine(platform::FileSystem& fs, platform::Clock* clock = nullptr,
                  const values::DateProvider* dates = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  platform::FileSystem& fileSystem() { return fs_; }
  values::DateSettings dates() const { return dates_->settings(); }
  platform::LocalDate today() const;
  platform::Clock& clock() { return *clock_; }

  // "/data/Softwre.dbf" -> "SOFTWRE".
  static std::string aliasOf(std::string_view path);
  // "/data/softwre.dbf" or "/data/softwre" -> "/data/softwre".
  static std::string baseOf(std::string_view path);

  // Creates an empty table (and its memo file when a field is M), replacing existing files.
  Status create(const std::string& path, const FieldList& fields);
  // Opens a table (".dbf" may be left off) and makes it current. Invalid when its alias is
  // already open here; Busy when another station's open conflicts; NotFound, Corrupt, IoError
  // naming the file. A replacement of this table that was cut off by a crash is finished first,
  // and a transaction that died is rolled back (rollback_journal.h; Corrupt naming a journal that
  // is refused).
  Status open(const std::string& path, const OpenOptions& options, WorkArea** out = nullptr);
  Status close(std::string_view alias);  // writes unwritten changes; ok when not open
  void closeAll();

  WorkArea* find(std::string_view alias);  // nullptr when not open
  bool isOpen(std::string_view alias) { return find(alias) != nullptr; }
  // Whether a file of that name lies beside the tables, for a choice that an answer a moment old
  // cannot make wrong (which progress to show before an open that looks the file up itself): a
  // shared open on a network folder answers from the listing of the run of opens there, with no
  // round trip; elsewhere it is looked up.
  bool listsFile(const std::string& path, bool shared);
  Status select(std::string_view alias);    // NotFound when not open
  WorkArea* current() { return current_; }  // nullptr when no table is open
  std::vector<std::string> aliases() const;

  // --- transactions over several tables (WorkArea::beginTransaction for one) --------------------
  // One transaction over the areas' tables (all in one folder), the last one leading: the changes
  // of all of them stand together or not at all, after a kill or a power loss too. On failure
  // nothing is left begun.
  Status beginTransaction(const std::vector<WorkArea*>& areas);
  // Commits them as one (the leader's journal made void is the commit point); a failure before
  // that rolls all of them back.
  // *committed (when given) tells whether the group stands, also when a failure came after the
  // commit point.
  Status commit(const std::vector<WorkArea*>& areas, bool* committed = nullptr);
  Status rollback(const std::vector<WorkArea*>& areas);

  // --- whole-table operations -------------------------------------------------------------------
  // A new empty table with the fields of area (or only the named ones, in that order).
  Status copyStructure(WorkArea& area, const std::string& destPath, const std::vector<std::string>& only = {});
  // A new table holding the visible records of area in its current order (memos included).
  Status copyTo(WorkArea& area, const std::string& destPath, const Progress& progress = {});
  // Appends every visible record of the table at sourcePath (not open here, or open: then read
  // through that area) to dest, matching fields by name: texts cut to the new width, N values
  // after fit, types that differ not carried. dest's indexes are updated; dest ends on its
  // last record.
  Status appendFrom(WorkArea& dest, const std::string& sourcePath, NumericFit fit = NumericFit::CarryRule,
                    const Progress& progress = {});
  // A new table with the visible records of area sorted ascending on the named fields (C fields
  // compared in capitals, ties kept in record order).
  Status sortTo(WorkArea& area, const std::string& destPath, const std::vector<std::string>& on,
                const Progress& progress = {});
  // Removes deleted records for good (records keep their order) and rebuilds the open indexes;
  // crash-safe (see replaceTable). Needs exclusive use.
  Status pack(WorkArea& area, const Progress& progress = {});
  // Sorts the table into place on the named fields; crash-safe; needs exclusive use.
  Status sortInPlace(WorkArea& area, const std::vector<std::string>& on, const Progress& progress = {});
  // Removes every record and memo text; rebuilds the open indexes empty. Needs exclusive use.
  Status zap(WorkArea& area);
  // Replaces area's table by the complete, closed table at sourcePath (its .dbf and .dbt are
  // moved into place, so sourcePath no longer exists afterwards), then rebuilds area's open
  // indexes and goes to the top. At every moment a crash leaves either the old or the new
  // table: see the note in table_replace.h. Needs exclusive use of area.
  Status replaceTable(WorkArea& area, const std::string& sourcePath, const Progress& progress = {});
  // Replaces several tables so, each area's by its source, as one change: a crash at any moment
  // leaves every one of them old or every one new (the last area's table leads the group, see
  // table_replace.h). Needs exclusive use of every area.
  Status replaceTables(const std::vector<std::pair<WorkArea*, std::string>>& parts, const Progress& progress = {});

 private:
  // A new table of area's records in order (recnos), or without an order of its visible records
  // in record order, read in one pass.
  Status writeCopy(WorkArea& area, const std::string& destPath, const std::vector<std::uint32_t>* order,
                   const Progress& progress);
  void forgetRelationsTo(WorkArea* child);
  Status openArea(const std::string& path, const std::string& alias, const OpenOptions& options, WorkArea** out);
  // The file system that answers the questions an open asks about the names beside a table
  // (journals, copies a replacement left): fs_, or on a network folder a listing of it kept for a
  // run of shared opens (see engine.cpp).
  platform::FileSystem& namesFor(const std::string& folder, bool shared);
  void forgetNames() { names_.reset(); }

  platform::FileSystem& fs_;
  platform::Clock* clock_;
  std::unique_ptr<values::DateProvider> ownDates_;
  const values::DateProvider* dates_;
  std::map<std::string, std::unique_ptr<WorkArea>> areas_;
  WorkArea* current_ = nullptr;
  std::unique_ptr<platform::FolderNames> names_;
  std::string namesFolder_;  // absolute
  std::int64_t namesAtUs_ = 0;
  std::map<std::string, bool> remoteFolders_;  // what remoteFolder() told of each folder (absolute)
};

}  // namespace kv::table
