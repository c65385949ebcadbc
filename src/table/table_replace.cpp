/*
 * Puts a finished table in the place of an old one by writing a short plan to disk and then
 * carrying it out step by step. replaceTableFiles locks and syncs the source, encodes the plan,
 * gives the journal its final name and runs it. finishInterruptedReplace decodes that journal and
 * goes through the same runPlan, so the first run and the recovery share one path. The journal is
 * removed only after the whole plan has succeeded.
 */
#include "table/table_replace.h"

#include <sstream>
#include <vector>

namespace kv::table {

namespace {

Status io(const platform::IoResult& r) { return r ? Status::success() : Status::ioError(r.message); }

// The slash stays with the folder, so folder + name gives the path back: "data/cust" splits into
// "data/" and "cust", a bare "cust" into "" and "cust".
std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string nameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One step of the plan: rename `from` over `to`, or (from empty) remove `to`.
struct Step {
  std::string from, to;
};

// Names go in without their folder, which the reader takes from the target's path. Replacing cust
// by cust.new without a memo gives the lines "kvj1", "D", tab, "cust.dbt" and "R", tab,
// "cust.new.dbf", tab, "cust.dbf".
std::string encodePlan(const std::vector<Step>& steps) {
  std::string out = "kvj1\n";
  for (const auto& s : steps) out += (s.from.empty() ? "D\t" : "R\t" + s.from + "\t") + s.to + "\n";
  return out;
}

// On false, steps may already hold the lines before the bad one, so the caller must not run them.
bool decodePlan(const std::string& text, std::vector<Step>* steps) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "kvj1") return false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto t1 = line.find('\t');
    if (t1 == std::string::npos) return false;
    std::string kind = line.substr(0, t1);
    std::string rest = line.substr(t1 + 1);
    if (kind == "D") {
      steps->push_back({"", rest});
    } else if (kind == "R") {
      auto t2 = rest.find('\t');
      if (t2 == std::string::npos) return false;
      steps->push_back({rest.substr(0, t2), rest.substr(t2 + 1)});
    } else {
      return false;
    }
  }
  return true;
}

Status readWhole(platform::FileSystem& fs, const std::string& path, std::string* out) {
  std::unique_ptr<platform::File> f;
  if (auto r = fs.open(path, platform::OpenMode::ReadOnly, &f); !r) return io(r);
  std::uint64_t size = 0;
  if (auto r = f->size(&size); !r) return io(r);
  // A plan is a few short lines; a size above 1 MiB is refused before memory is taken for it.
  if (size > (1u << 20)) return Status::corrupt("journal " + path + " is damaged");
  out->resize(size);
  std::size_t got = 0;
  if (auto r = f->read(0, size, out->data(), &got); !r) return io(r);
  // After a short read this cuts off the zero bytes that resize put in, which would otherwise be
  // parsed as plan text.
  out->resize(got);
  return Status::success();
}

// Carries out the steps; a rename whose source is gone has been done before.
Status runPlan(platform::FileSystem& fs, const std::string& folder, const std::vector<Step>& steps) {
  for (const auto& s : steps) {
    std::string to = folder + s.to;
    if (s.from.empty()) {
      if (auto r = fs.remove(to); !r) return io(r);
      continue;
    }
    std::string from = folder + s.from;
    if (!fs.exists(from)) continue;
    if (auto r = fs.rename(from, to); !r) return io(r);
  }
  return Status::success();
}

}  // namespace

Status replaceTableFiles(platform::FileSystem& fs, const std::string& targetBase,
                         const std::string& sourceBase, std::unique_ptr<DbfFile>* dbfOut,
                         std::unique_ptr<MemoFile>* memoOut) {
  std::string folder = folderOf(targetBase);
  if (folderOf(sourceBase) != folder)
    return Status::invalid("cannot replace " + targetBase + " by " + sourceBase + ": not in one folder");
  // An earlier plan for this target must be completed first, since the rename of the new journal
  // would overwrite it and lose its remaining steps.
  if (Status s = finishInterruptedReplace(fs, targetBase); !s) return s;

  std::unique_ptr<DbfFile> dbf;
  if (Status s = DbfFile::open(fs, sourceBase + ".dbf", false, &dbf); !s) return s;
  // Taken before the journal gets its name, so another station that finds the journal also finds
  // this lock and does not run the plan a second time.
  auto lr = dbf->lockOpen(true);
  if (lr == platform::LockResult::Busy) return Status::busy("table " + sourceBase + ".dbf is in use");
  if (lr == platform::LockResult::Error) return Status::ioError("cannot lock table " + sourceBase + ".dbf");
  std::unique_ptr<MemoFile> memo;
  if (dbf->hasMemo()) {
    if (Status s = MemoFile::open(fs, sourceBase + ".dbt", false, &memo); !s) return s;
    if (Status s = memo->sync(); !s) return s;
  }
  if (Status s = dbf->sync(); !s) return s;

  std::vector<Step> steps;
  std::string tName = nameOf(targetBase), sName = nameOf(sourceBase);
  if (dbf->hasMemo()) steps.push_back({sName + ".dbt", tName + ".dbt"});
  else steps.push_back({"", tName + ".dbt"});
  // The .dbf goes last: while a rename is outstanding the source .dbf still exists, and the lock
  // test in finishInterruptedReplace relies on finding it.
  steps.push_back({sName + ".dbf", tName + ".dbf"});

  std::string journal = targetBase + ".kvj";
  {
    // The inner scope closes the journal file before it is renamed.
    std::unique_ptr<platform::File> j;
    if (auto r = fs.open(journal + ".tmp", platform::OpenMode::Create, &j); !r) return io(r);
    if (auto r = j->write(0, encodePlan(steps)); !r) return io(r);
    if (auto r = j->sync(); !r) return io(r);
  }
  if (auto r = fs.rename(journal + ".tmp", journal); !r) return io(r);
  // From here on the replacement is decided; what fails now is finished by the next open.
  if (Status s = runPlan(fs, folder, steps); !s) return s;
  if (auto r = fs.remove(journal); !r) return io(r);

  // The files were renamed while open, so the objects still carry the source path until they are
  // told the new one.
  dbf->adoptPath(targetBase + ".dbf");
  if (memo) memo->adoptPath(targetBase + ".dbt");
  if (dbfOut) *dbfOut = std::move(dbf);
  if (memoOut) *memoOut = std::move(memo);
  return Status::success();
}

Status finishInterruptedReplace(platform::FileSystem& fs, const std::string& targetBase) {
  std::string journal = targetBase + ".kvj";
  if (!fs.exists(journal)) {
    // A plan that never got its final name was never decided: the old table stands.
    if (fs.exists(journal + ".tmp")) {
      if (auto r = fs.remove(journal + ".tmp"); !r) return io(r);
    }
    return Status::success();
  }
  std::string text;
  if (Status s = readWhole(fs, journal, &text); !s) return s;
  std::vector<Step> steps;
  if (!decodePlan(text, &steps)) return Status::corrupt("journal " + journal + " is damaged");
  std::string folder = folderOf(targetBase);
  // A source .dbf still held exclusively belongs to a replacement that is running right now.
  for (const auto& s : steps) {
    // The length test comes before substr, because size() - 4 would wrap around for a shorter
    // name.
    if (s.from.empty() || s.from.size() < 4 || s.from.substr(s.from.size() - 4) != ".dbf") continue;
    std::string from = folder + s.from;
    if (!fs.exists(from)) continue;
    std::unique_ptr<platform::File> f;
    if (auto r = fs.open(from, platform::OpenMode::ReadOnly, &f); !r) return io(r);
    // Only a probe: the lock is given back at once, before runPlan renames the file.
    auto lr = f->lock(DbfFile::kOpenLockByte, 1, true);
    if (lr == platform::LockResult::Busy) return Status::busy("table " + targetBase + ".dbf is being replaced");
    f->unlock(DbfFile::kOpenLockByte, 1);
  }
  if (Status s = runPlan(fs, folder, steps); !s) return s;
  if (auto r = fs.remove(journal); !r) return io(r);
  return Status::success();
}

}  // namespace kv::table
