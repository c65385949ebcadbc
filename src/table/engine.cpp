// Design note: the names an open asks about.
// - Before anything of a table is read, its open asks whether a replacement's journal or plan
//   ("<table>.kvj", ".kvj.tmp"), a replacement's own copy (".rpl.dbf", ".rpl.dbt") or a dead
//   transaction's rollback journal (".kvu") lies beside it. Nearly always none does, and on a
//   network folder each question is a round trip that fails. So a shared open on a network folder
//   asks a listing of the folder instead, one listing for a run of opens there (the start of the
//   program and a report open several tables one after another). It is used for at most
//   two seconds of the clock, and not after any table of this engine is created or closed, nor
//   after an open failed; a removal, a rename or a creation made through it ends it too (the
//   recovery of a table changes the folder so).
// - A replacement's journal (".kvj") is the exception: it is always asked by name. A replacement
//   that dies between its two renames leaves the table's files unpaired until the next open
//   finishes it, and no later step of a shared open would notice one missed by an old listing.
// - Why an answer a moment old is as safe as a lookup's (for the other names): every answer was true at some moment
//   before the open, as a lookup's is; neither says what holds when the open's reads begin.
//   What protects the reads is the lock protocol (rollback_journal.cpp): a journal that appears
//   after the answer is a live transaction's, whose changes a reader may meet before the commit
//   anyway; if that transaction dies before it ends, this station's first change of the table
//   takes the transaction byte and rolls the dead journal back first (recoverHeld), as it does
//   for a transaction that dies after this open; and a reader may see a dead transaction's
//   changes until then, as it may today when the death comes just after the open. Found names
//   are never taken on trust: a listed journal is opened, locked and read as before.
// - An exclusive open asks each name: nothing later in it looks for a dead journal again (its
//   changes take no transaction byte), so the moment of its question must be its own. A local
//   folder is asked by name too: a lookup there costs less than listing a large folder.
// - Of the table's own files (.dbf, .dbt) the listing answers only that one is a regular file (so
//   that its open need not look it up first); one it does not name is looked up, since another
//   station may have made it since. Index files are looked up as before.
#include "table/engine.h"

#include "platform/path_names.h"
#include "platform/platform.h"
#include "table/table_replace.h"

namespace kv::table {

namespace {

bool endsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  return upperAscii(s.substr(s.size() - tail.size())) == upperAscii(tail);
}

// "x.dbf" -> "x.dbt", "X.DBF" -> "X.DBT".
std::string memoPathOf(const std::string& dbfPath) {
  // The path must end in "dbf" in some letter case, because only its last letter is exchanged;
  // open() ensures that before calling.
  std::string p = dbfPath;
  p.back() = p.back() == 'F' ? 'T' : 't';
  return p;
}

// How long a listing of a folder answers for a run of opens there.
constexpr std::int64_t kNamesForUs = 2'000'000;

}  // namespace

Engine::Engine(platform::FileSystem& fs, platform::Clock* clock, const values::DateProvider* dates)
    : fs_(fs), clock_(clock ? clock : &platform::systemClock()), dates_(dates) {
  if (!dates_) {
    ownDates_ = std::make_unique<values::DateProvider>(*clock_);
    dates_ = ownDates_.get();
  }
}

Engine::~Engine() { closeAll(); }

platform::LocalDate Engine::today() const { return clock_->today(); }

std::string Engine::baseOf(std::string_view path) {
  std::string p(path);
  if (endsWithNoCase(p, ".dbf")) p.resize(p.size() - 4);
  return p;
}

// The name is cut at its first dot, so "/data/a.b.dbf" gives "A". Folders don't count either:
// same-named tables in two folders share an alias and can't be open together.
std::string Engine::aliasOf(std::string_view path) {
  std::string p(path);
  auto slash = p.find_last_of('/');
  if (slash != std::string::npos) p = p.substr(slash + 1);
  auto dot = p.find('.');
  if (dot != std::string::npos) p.resize(dot);
  return upperAscii(p);
}

platform::FileSystem& Engine::namesFor(const std::string& folder, bool shared) {
  if (!shared) return fs_;
  // Known by its absolute name: a relative folder is another one after a change of directory.
  const std::string where = folder.empty() || folder.front() != '/' ? platform::currentDirectory() + folder : folder;
  auto known = remoteFolders_.find(where);
  if (known == remoteFolders_.end()) known = remoteFolders_.emplace(where, fs_.remoteFolder(folder)).first;
  if (!known->second) return fs_;
  const std::int64_t now = clock_->steadyUs();
  if (!names_ || namesFolder_ != where || now - namesAtUs_ > kNamesForUs || now < namesAtUs_) {
    names_ = std::make_unique<platform::FolderNames>(fs_, folder);
    namesFolder_ = where;
    namesAtUs_ = now;
  }
  return *names_;
}

bool Engine::listsFile(const std::string& path, bool shared) {
  return namesFor(platform::folderOf(path), shared).exists(path);
}

Status Engine::create(const std::string& path, const FieldList& fields) {
  forgetNames();
  std::string base = baseOf(path);
  if (isOpen(aliasOf(base))) return Status::invalid("table " + base + ".dbf is open: close it first");
  if (Status s = DbfFile::create(fs_, base + ".dbf", fields, today()); !s) return s;
  bool memo = false;
  for (const auto& f : fields) memo = memo || f.type == 'M' || f.type == 'm';
  if (memo) return MemoFile::create(fs_, base + ".dbt");
  return Status::success();
}

Status Engine::open(const std::string& path, const OpenOptions& options, WorkArea** out) {
  std::string alias = aliasOf(path);
  if (alias.empty()) return Status::invalid("no table name in \"" + path + "\"");
  if (areas_.count(alias)) return Status::invalid("table " + alias + " is open already");
  Status s = openArea(path, alias, options, out);
  if (!s) forgetNames();
  return s;
}

Status Engine::openArea(const std::string& path, const std::string& alias, const OpenOptions& options, WorkArea** out) {
  platform::FileSystem& names = namesFor(platform::folderOf(path), options.shared);
  std::string dbfPath = endsWithNoCase(path, ".dbf") ? path : path + ".dbf";
  // Only which of the two spellings to try: an answer the listing no longer holds ends in the
  // open's own "does not exist".
  if (!endsWithNoCase(path, ".dbf") && !names.exists(dbfPath) && names.exists(path + ".DBF")) dbfPath = path + ".DBF";
  std::string base = dbfPath.substr(0, dbfPath.size() - 4);
  // A replacement's journal is asked by name even where the listing answers the rest: a
  // replacement that died between its renames after the listing was taken would otherwise be met
  // half done (a new memo file beside the old table), and nothing later in an open looks again.
  // Where the listing still names one that is gone, the replacement's names are all asked anew.
  const std::string replacing = base + ".kvj";
  platform::FileSystem& replaceNames = fs_.exists(replacing) || names.exists(replacing) ? fs_ : names;
  if (Status s = finishInterruptedReplace(replaceNames, base); !s) return s;
  // A transaction that died is undone before anything of the table is read.
  if (Status s = recoverTable(names, dbfPath, base, *clock_); !s) return s;

  // The table's own files: a regular file the listing names is taken as the lookup's answer (it
  // was one at that moment, as a lookup's answer is at its own); anything else is looked up.
  auto ownFile = [&](const std::string& p) -> platform::FileSystem& {
    return &names != &fs_ && names.kind(p) == platform::FileKind::Regular ? names : fs_;
  };
  std::unique_ptr<DbfFile> dbf;
  if (Status s = DbfFile::open(ownFile(dbfPath), dbfPath, options.readOnly, &dbf); !s) return s;
  switch (dbf->lockOpen(!options.shared)) {
    case platform::LockResult::Granted: break;
    case platform::LockResult::Busy:
      return Status::busy(
          "table " + dbfPath +
          (options.shared ? " is in exclusive use by another station" : " is in use by another station"));
    default: return Status::ioError("cannot lock table " + dbfPath);
  }
  std::unique_ptr<MemoFile> memo;
  if (dbf->hasMemo()) {
    Status s = MemoFile::open(ownFile(memoPathOf(dbfPath)), memoPathOf(dbfPath), options.readOnly, &memo);
    if (s.code() == Status::Code::NotFound)
      return Status::corrupt("table " + dbfPath + " has memo fields but its memo file " + memoPathOf(dbfPath) +
                             " is missing");
    if (!s) return s;
    memo->setWindows1252(dbf->windows1252());
    memo->setClock(*clock_);
  }
  auto area = std::make_unique<WorkArea>(*this, alias, base, std::move(dbf), std::move(memo), options.shared,
                                         options.indexCachePages);
  if (Status s = area->setIndexes(options.indexes, options.progress); !s) return s;
  if (options.positioned)
    if (Status s = area->goTop(); !s) return s;
  WorkArea* raw = area.get();
  areas_[alias] = std::move(area);
  current_ = raw;
  if (out) *out = raw;
  return Status::success();
}

void Engine::forgetRelationsTo(WorkArea* child) {
  for (auto& [name, area] : areas_) area->dropRelationsTo(child);
}

Status Engine::close(std::string_view alias) {
  forgetNames();
  auto it = areas_.find(upperAscii(alias));
  if (it == areas_.end()) return Status::success();
  WorkArea* area = it->second.get();
  // An unfinished transaction is undone, as a stop of the program would undo it.
  Status s = area->inTransaction() ? area->rollback() : area->flushIfDirty();
  area->unlockAll();
  forgetRelationsTo(area);
  if (current_ == area) current_ = nullptr;
  areas_.erase(it);
  return s;
}

// Flush errors are dropped here; a caller that needs them closes each alias itself. The alias
// passed to close() views the map key that close() erases, so close() must not read it after the
// erase.
void Engine::closeAll() {
  while (!areas_.empty()) (void)close(areas_.begin()->first);
  current_ = nullptr;
}

WorkArea* Engine::find(std::string_view alias) {
  auto it = areas_.find(upperAscii(alias));
  return it == areas_.end() ? nullptr : it->second.get();
}

Status Engine::select(std::string_view alias) {
  WorkArea* a = find(alias);
  if (!a) return Status::notFound("table " + upperAscii(alias) + " is not open");
  current_ = a;
  return Status::success();
}

std::vector<std::string> Engine::aliases() const {
  std::vector<std::string> out;
  for (const auto& [name, area] : areas_) out.push_back(name);
  return out;
}

}  // namespace kv::table
