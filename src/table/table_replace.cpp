#include "table/table_replace.h"

#include <algorithm>
#include <sstream>

#include "platform/path_names.h"

namespace kv::table {

using platform::folderOf;
using platform::nameOf;
using platform::plainName;

namespace {

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// One step of the plan: rename `from` over `to`, or (from empty) remove `to`.
struct Step {
  std::string from, to;
};

// What one journal holds: the steps for its own table and, in a group, the leader's table name
// (in a follower's journal) or the followers' table names (in the leader's).
struct Plan {
  std::vector<Step> steps;
  std::string leader;
  std::vector<std::string> followers;
};

std::string encodePlan(const Plan& plan) {
  std::string out = "kvj1\n";
  for (const auto& s : plan.steps) out += (s.from.empty() ? "D\t" : "R\t" + s.from + "\t") + s.to + "\n";
  if (!plan.leader.empty()) out += "L\t" + plan.leader + "\n";
  for (const auto& f : plan.followers) out += "F\t" + f + "\n";
  return out;
}

bool decodePlan(const std::string& text, Plan* plan) {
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
      plan->steps.push_back({"", rest});
    } else if (kind == "R") {
      auto t2 = rest.find('\t');
      if (t2 == std::string::npos) return false;
      plan->steps.push_back({rest.substr(0, t2), rest.substr(t2 + 1)});
    } else if (kind == "L" && plan->leader.empty()) {
      plan->leader = rest;
    } else if (kind == "F") {
      plan->followers.push_back(rest);
    } else {
      return false;
    }
  }
  return true;
}

// A work copy of table t's file with extension ext: "<t>.<word><ext>", the word of letters,
// digits and underscores (as "softwre.new.dbf").
bool workCopyName(const std::string& t, const std::string& name, const std::string& ext) {
  if (!plainName(name) || name.size() <= t.size() + 1 + ext.size()) return false;
  if (name.compare(0, t.size(), t) != 0 || name[t.size()] != '.' || !endsWith(name, ext)) return false;
  const std::string word = name.substr(t.size() + 1, name.size() - t.size() - 1 - ext.size());
  return std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A name from a journal as a message may show it: what the terminal would act on is replaced.
std::string shown(const std::string& name) {
  std::string out = name.substr(0, 200);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

// A journal is carried out only when it names nothing but table t's own .dbf and .dbt, their
// work copies and, for a group, other tables' plain names; see the note in table_replace.h.
Status checkPlan(const std::string& journal, const std::string& t, const Plan& plan) {
  auto refuse = [&](const std::string& name) {
    return Status::corrupt("journal " + journal + " names \"" + shown(name) + "\", which is not a file of table " + t +
                           ": it is refused and nothing was changed");
  };
  bool dbf = false, dbt = false;
  for (const Step& s : plan.steps) {
    const bool toDbf = s.to == t + ".dbf", toDbt = s.to == t + ".dbt";
    // Only the memo file may be removed (a new table without memo), and each file is replaced once.
    if ((!toDbf && !toDbt) || (toDbf && (dbf || s.from.empty())) || (toDbt && dbt)) return refuse(s.to);
    (toDbf ? dbf : dbt) = true;
    if (!s.from.empty() && !workCopyName(t, s.from, toDbf ? ".dbf" : ".dbt")) return refuse(s.from);
  }
  auto tableName = [&](const std::string& n) { return plainName(n) && n.find('.') == std::string::npos && n != t; };
  if (!plan.leader.empty() && !tableName(plan.leader)) return refuse(plan.leader);
  for (const auto& f : plan.followers)
    if (!tableName(f)) return refuse(f);
  return Status::success();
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

// The journal of table base, read and checked.
Status readPlan(platform::FileSystem& fs, const std::string& base, Plan* plan) {
  const std::string journal = base + ".kvj";
  // Not read when it is no plain file: a FIFO there would hang every open of the table.
  if (fs.kind(journal) != platform::FileKind::Regular)
    return Status::corrupt("journal " + journal + " is not a plain file: it is refused and nothing was changed");
  std::string text;
  if (Status s = readWhole(fs, journal, &text); !s) return s;
  if (!decodePlan(text, plan)) return Status::corrupt("journal " + journal + " is damaged");
  return checkPlan(journal, nameOf(base), *plan);
}

Status writeJournal(platform::FileSystem& fs, const std::string& journal, const Plan& plan) {
  {
    std::unique_ptr<platform::File> j;
    if (auto r = fs.open(journal + ".tmp", platform::OpenMode::Create, &j); !r) return io(r);
    if (auto r = j->write(0, encodePlan(plan)); !r) return io(r);
    if (auto r = j->sync(); !r) return io(r);
  }
  return io(fs.rename(journal + ".tmp", journal));
}

// Whether a live station holds the open lock of a .dbf exclusively. Tested with a shared lock,
// which conflicts with that one only: an exclusive lock cannot be taken through a read-only open.
// A file that cannot be opened or locked counts as held, so that nothing of it is touched.
bool heldExclusively(platform::FileSystem& fs, const std::string& dbf) {
  std::unique_ptr<platform::File> f;
  if (!fs.open(dbf, platform::OpenMode::ReadOnly, &f)) return true;
  if (f->lock(DbfFile::kOpenLockByte, 1, false) != platform::LockResult::Granted) return true;
  f->unlock(DbfFile::kOpenLockByte, 1);
  return false;
}

// Busy when a source .dbf of the plan is held exclusively by a live station: its replacement
// is running right now.
Status checkNotRunning(platform::FileSystem& fs, const std::string& folder, const Plan& plan,
                       const std::string& targetBase) {
  for (const auto& s : plan.steps) {
    if (s.from.empty() || !endsWith(s.from, ".dbf")) continue;
    const std::string from = folder + s.from;
    if (!fs.exists(from)) continue;
    if (heldExclusively(fs, from)) return Status::busy("table " + targetBase + ".dbf is being replaced");
  }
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

// Finishes the decided group led by leaderBase: the followers whose journals are still there
// first, then the leader, whose journal goes last.
Status finishGroup(platform::FileSystem& fs, const std::string& leaderBase, const Plan& leaderPlan) {
  const std::string folder = folderOf(leaderBase);
  std::vector<std::pair<std::string, Plan>> followers;
  for (const std::string& name : leaderPlan.followers) {
    const std::string base = folder + name;
    if (!fs.exists(base + ".kvj")) continue;
    Plan plan;
    if (Status s = readPlan(fs, base, &plan); !s) return s;
    if (plan.leader == nameOf(leaderBase)) followers.emplace_back(base, std::move(plan));
  }
  if (Status s = checkNotRunning(fs, folder, leaderPlan, leaderBase); !s) return s;
  for (const auto& [base, plan] : followers)
    if (Status s = checkNotRunning(fs, folder, plan, base); !s) return s;
  for (const auto& [base, plan] : followers) {
    if (Status s = runPlan(fs, folder, plan.steps); !s) return s;
    if (auto r = fs.remove(base + ".kvj"); !r) return io(r);
  }
  if (Status s = runPlan(fs, folder, leaderPlan.steps); !s) return s;
  return io(fs.remove(leaderBase + ".kvj"));
}

// The name a source that is not named as a work copy of its target takes before the plan is
// written, and which the target's next open removes when no journal needs it.
std::string ownCopyOf(const std::string& targetBase) { return targetBase + ".rpl"; }

// A copy under the target's own name left by a replacement cut off before its journal, unless a
// live station holds it (a replacement that is running).
Status removeLeftCopy(platform::FileSystem& fs, const std::string& targetBase) {
  const std::string copy = ownCopyOf(targetBase);
  if (fs.exists(copy + ".dbf")) {
    if (heldExclusively(fs, copy + ".dbf")) return Status::success();
    if (auto r = fs.remove(copy + ".dbf"); !r) return io(r);
  }
  if (fs.exists(copy + ".dbt")) return io(fs.remove(copy + ".dbt"));
  return Status::success();
}

// One table of a replacement, ready for its journal: the source opened, locked, synced and
// named as the target's work copy, and the target's files given to it by the plan.
struct Prepared {
  std::string target, source;  // bases; the source as the plan names it
  std::string givenSource;     // as the caller named it, when it was renamed to ownCopyOf(target)
  std::unique_ptr<DbfFile> dbf;
  std::unique_ptr<MemoFile> memo;
  Plan plan;
};

// Gives the source back its name (a failure before the journal leaves both tables as they were).
void undo(platform::FileSystem& fs, Prepared& p) {
  if (p.givenSource.empty()) return;
  if (p.memo) (void)fs.rename(p.source + ".dbt", p.givenSource + ".dbt");
  (void)fs.rename(p.source + ".dbf", p.givenSource + ".dbf");
  p.source = p.givenSource;
  p.givenSource.clear();
}

Status prepare(platform::FileSystem& fs, const std::string& targetBase, const std::string& sourceBase, Prepared* p) {
  if (folderOf(sourceBase) != folderOf(targetBase))
    return Status::invalid("cannot replace " + targetBase + " by " + sourceBase + ": not in one folder");
  if (Status s = finishInterruptedReplace(fs, targetBase); !s) return s;

  if (Status s = DbfFile::open(fs, sourceBase + ".dbf", false, &p->dbf); !s) return s;
  auto lr = p->dbf->lockOpen(true);
  if (lr == platform::LockResult::Busy) return Status::busy("table " + sourceBase + ".dbf is in use");
  if (lr == platform::LockResult::Error) return Status::ioError("cannot lock table " + sourceBase + ".dbf");
  if (p->dbf->hasMemo()) {
    if (Status s = MemoFile::open(fs, sourceBase + ".dbt", false, &p->memo); !s) return s;
    if (Status s = p->memo->sync(); !s) return s;
  }
  if (Status s = p->dbf->sync(); !s) return s;
  // The new files take the identity of those they replace before the plan can move them.
  if (Status s = io(fs.keepIdentity(targetBase + ".dbf", sourceBase + ".dbf")); !s) return s;
  if (p->memo) {
    const std::string like = fs.exists(targetBase + ".dbt") ? targetBase + ".dbt" : targetBase + ".dbf";
    if (Status s = io(fs.keepIdentity(like, sourceBase + ".dbt")); !s) return s;
  }

  const std::string tName = nameOf(targetBase);
  p->target = targetBase;
  p->source = sourceBase;
  if (!workCopyName(tName, nameOf(sourceBase) + ".dbf", ".dbf")) {
    // The .dbf first: a .dbt under the own name without its .dbf is then never a running one's.
    const std::string own = ownCopyOf(targetBase);
    if (Status s = io(fs.rename(sourceBase + ".dbf", own + ".dbf")); !s) return s;
    p->givenSource = sourceBase;
    p->source = own;
    if (p->memo) {
      if (Status s = io(fs.rename(sourceBase + ".dbt", own + ".dbt")); !s) {
        undo(fs, *p);
        return s;
      }
    }
  }
  const std::string sName = nameOf(p->source);
  if (p->memo) p->plan.steps.push_back({sName + ".dbt", tName + ".dbt"});
  else p->plan.steps.push_back({"", tName + ".dbt"});
  p->plan.steps.push_back({sName + ".dbf", tName + ".dbf"});
  return Status::success();
}

}  // namespace

Status replaceTablesTogether(platform::FileSystem& fs, std::vector<Replacement>* parts) {
  if (parts->empty()) return Status::success();
  std::vector<Prepared> prepared(parts->size());
  auto undoAll = [&] {
    for (Prepared& p : prepared) undo(fs, p);
  };
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const Replacement& r = (*parts)[i];
    if (folderOf(r.target) != folderOf(parts->back().target))
      return undoAll(), Status::invalid("cannot replace " + r.target + " together with " + parts->back().target +
                                        ": not in one folder");
    if (Status s = prepare(fs, r.target, r.source, &prepared[i]); !s) return undoAll(), s;
  }

  // The followers' journals, then the leader's: the commit point.
  Prepared& leader = prepared.back();
  std::vector<std::string> written;
  auto abandon = [&](const Status& s) {
    for (const std::string& j : written) (void)fs.remove(j);
    undoAll();
    return s;
  };
  for (std::size_t i = 0; i + 1 < prepared.size(); ++i) {
    Prepared& p = prepared[i];
    p.plan.leader = nameOf(leader.target);
    leader.plan.followers.push_back(nameOf(p.target));
    const std::string journal = p.target + ".kvj";
    Status s = writeJournal(fs, journal, p.plan);
    if (fs.exists(journal)) written.push_back(journal);
    if (!s) {
      (void)fs.remove(journal + ".tmp");
      return abandon(s);
    }
  }
  const std::string journal = leader.target + ".kvj";
  if (Status s = writeJournal(fs, journal, leader.plan); !s) {
    (void)fs.remove(journal + ".tmp");
    if (!fs.exists(journal)) return abandon(s);
    return s;
  }
  // From here on the replacement is decided; what fails now is finished by the next open.
  for (Prepared& p : prepared) {
    if (&p == &leader) break;
    if (Status s = runPlan(fs, folderOf(p.target), p.plan.steps); !s) return s;
    if (auto r = fs.remove(p.target + ".kvj"); !r) return io(r);
  }
  if (Status s = runPlan(fs, folderOf(leader.target), leader.plan.steps); !s) return s;
  if (auto r = fs.remove(journal); !r) return io(r);

  for (std::size_t i = 0; i < prepared.size(); ++i) {
    Prepared& p = prepared[i];
    p.dbf->adoptPath(p.target + ".dbf");
    if (p.memo) p.memo->adoptPath(p.target + ".dbt");
    (*parts)[i].dbf = std::move(p.dbf);
    (*parts)[i].memo = std::move(p.memo);
  }
  return Status::success();
}

Status replaceTableFiles(platform::FileSystem& fs, const std::string& targetBase, const std::string& sourceBase,
                         std::unique_ptr<DbfFile>* dbfOut, std::unique_ptr<MemoFile>* memoOut) {
  std::vector<Replacement> one(1);
  one[0].target = targetBase;
  one[0].source = sourceBase;
  if (Status s = replaceTablesTogether(fs, &one); !s) return s;
  if (dbfOut) *dbfOut = std::move(one[0].dbf);
  if (memoOut) *memoOut = std::move(one[0].memo);
  return Status::success();
}

bool replacementDecided(platform::FileSystem& fs, const std::string& targetBase) {
  return fs.exists(targetBase + ".kvj");
}

Status finishInterruptedReplace(platform::FileSystem& fs, const std::string& targetBase) {
  const std::string journal = targetBase + ".kvj";
  if (!fs.exists(journal)) {
    // A plan that never got its final name was never decided: the old table stands.
    if (fs.exists(journal + ".tmp")) {
      if (auto r = fs.remove(journal + ".tmp"); !r) return io(r);
    }
    return removeLeftCopy(fs, targetBase);
  }
  Plan plan;
  if (Status s = readPlan(fs, targetBase, &plan); !s) return s;
  if (plan.leader.empty()) return finishGroup(fs, targetBase, plan);

  const std::string folder = folderOf(targetBase);
  const std::string leaderBase = folder + plan.leader;
  if (fs.exists(leaderBase + ".kvj")) {
    Plan leaderPlan;
    if (Status s = readPlan(fs, leaderBase, &leaderPlan); !s) return s;
    const auto& f = leaderPlan.followers;
    if (std::find(f.begin(), f.end(), nameOf(targetBase)) != f.end()) return finishGroup(fs, leaderBase, leaderPlan);
  }
  // A follower whose leader's journal was never written: the group was not decided, and the
  // table stays as it was.
  if (Status s = checkNotRunning(fs, folder, plan, targetBase); !s) return s;
  for (const auto& s : plan.steps) {
    if (s.from.empty()) continue;
    if (auto r = fs.remove(folder + s.from); !r) return io(r);
  }
  return io(fs.remove(journal));
}

}  // namespace kv::table
