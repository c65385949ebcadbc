#include "table/engine.h"

#include "table/table_replace.h"

namespace kv::table {

namespace {

bool endsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  return upperAscii(s.substr(s.size() - tail.size())) == upperAscii(tail);
}

// "x.dbf" -> "x.dbt", "X.DBF" -> "X.DBT".
std::string memoPathOf(const std::string& dbfPath) {
  std::string p = dbfPath;
  p.back() = p.back() == 'F' ? 'T' : 't';
  return p;
}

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

std::string Engine::aliasOf(std::string_view path) {
  std::string p(path);
  auto slash = p.find_last_of('/');
  if (slash != std::string::npos) p = p.substr(slash + 1);
  auto dot = p.find('.');
  if (dot != std::string::npos) p.resize(dot);
  return upperAscii(p);
}

Status Engine::create(const std::string& path, const FieldList& fields) {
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
  std::string dbfPath = endsWithNoCase(path, ".dbf") ? path : path + ".dbf";
  if (!endsWithNoCase(path, ".dbf") && !fs_.exists(dbfPath) && fs_.exists(path + ".DBF")) dbfPath = path + ".DBF";
  std::string base = dbfPath.substr(0, dbfPath.size() - 4);
  if (Status s = finishInterruptedReplace(fs_, base); !s) return s;
  // A transaction that died is undone before anything of the table is read.
  if (Status s = recoverTable(fs_, dbfPath, base, *clock_); !s) return s;

  std::unique_ptr<DbfFile> dbf;
  if (Status s = DbfFile::open(fs_, dbfPath, options.readOnly, &dbf); !s) return s;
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
    Status s = MemoFile::open(fs_, memoPathOf(dbfPath), options.readOnly, &memo);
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
