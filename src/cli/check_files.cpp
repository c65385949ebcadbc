// Each table is checked as one job, the tables at once (see checkFiles): its files are opened (indexes first, so that
// their change counters are noted before the records are read), the records are read once in order, each field is
// checked by its type and each index's keys are computed on the way, and then each index file is walked and compared
// with those keys.
//
// Other stations may go on working while a table is checked: the check holds only a shared open,
// as a screen does. A record written while it is read could make its index look wrong for a
// moment, so when the table's record count or any index's change counter moved during the pass,
// the table is checked again (a few times at most) and only a pass over a still table is reported.
#include "cli/check_files.h"

#include <cstdio>
#include <functional>
#include <optional>

#include "cli/cli_options.h"
#include "cli/json_output.h"
#include "platform/cp437.h"
#include "platform/parallel.h"
#include "store/catalogue.h"
#include "store/leftovers.h"
#include "table/dbf_file.h"
#include "table/index_file.h"
#include "table/leftovers.h"
#include "table/record_keys.h"
#include "values/date_format.h"
#include "values/date_provider.h"

namespace kv::cli {

using table::Status;

namespace {

constexpr int kStillPasses = 3;

// The problems of one file: the first is reported in full, the others counted.
struct Problems {
  explicit Problems(std::string file) { finding.file = std::move(file); }
  FileFinding finding;
  void add(std::string what) {
    if (finding.problem.empty()) finding.problem = std::move(what);
    else ++finding.moreProblems;
  }
  void unchecked(std::string why) {
    add(std::move(why));
    finding.unchecked = true;
  }
  bool any() const { return !finding.problem.empty(); }
};

// Stored bytes as a message shows them.
std::string shown(std::string_view stored) {
  auto b = stored.find_first_not_of(' ');
  if (b == std::string_view::npos) return "\"\"";
  return "\"" + platform::cp437ToUtf8(stored.substr(b, stored.find_last_not_of(' ') - b + 1)) + "\"";
}

std::string place(std::uint32_t recno, const table::FieldDef& f) {
  return "record " + std::to_string(recno) + ", field " + f.name + ": ";
}

// --- journal ------------------------------------------------------------------------------------

// A replacement journal left by a crash: the table is between its old and its new files, and the
// next open by the program finishes the replacement. The check must not do that itself.
std::string journalProblem(CliContext& cx, platform::FolderNames& names, const std::string& name) {
  const std::string journal = name + ".kvj";
  if (!names.exists(cx.path(journal))) return {};
  return "an unfinished replacement (" + journal + ") is waiting; the next start of the program finishes it";
}

// A rollback journal beside the table: a change of several records that a kill or a power loss
// cut off (the next open by the program undoes it), or one that is running now (its station holds
// the transaction lock). Either way the table stands between two states, so it is not checked.
// The check only asks the lock, through a read-only open, and changes nothing.
std::string rollbackProblem(CliContext& cx, platform::FolderNames& names, const std::string& name, bool* running) {
  const std::string journal = name + ".kvu";
  *running = false;
  if (!names.exists(cx.path(journal))) return {};
  std::unique_ptr<platform::File> dbf;
  if (cx.files.open(cx.path(name + ".dbf"), platform::OpenMode::ReadOnly, &dbf) &&
      dbf->test(table::DbfFile::kTransactionLockByte, 1, true) == platform::LockResult::Busy) {
    *running = true;
    return "a change of several records (" + journal + ") is running on another station";
  }
  return "an unfinished change of several records (" + journal +
         ") is waiting; the next open of the table by the program undoes it";
}

// --- fields -------------------------------------------------------------------------------------

bool numberReadable(std::string_view stored) {
  auto b = stored.find_first_not_of(' ');
  if (b == std::string_view::npos) return true;  // blank reads as 0
  std::string_view t = stored.substr(b, stored.find_last_not_of(' ') - b + 1);
  // Asterisks are how a value too wide for its field is stored; they read as 0.
  if (t.find_first_not_of('*') == std::string_view::npos) return true;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') digits = true;
    else if (t[i] == '.' && !point) point = true;
    else return false;
  }
  return digits;
}

// What is wrong with one stored field of a non-memo type; "" when it reads by its type.
std::string fieldProblem(const table::FieldDef& f, std::string_view stored) {
  switch (f.type) {
    case 'N': return numberReadable(stored) ? "" : shown(stored) + " is not a number";
    case 'D': return values::dateFromStorage(stored) ? "" : shown(stored) + " is not a date";
    case 'L':
      return std::string_view("TFYNtfyn? ").find(stored[0]) != std::string_view::npos
                 ? ""
                 : shown(stored) + " is not a logical value";
    default: return {};
  }
}

std::string markProblem(std::string_view record) {
  if (record[0] == ' ' || record[0] == '*') return {};
  return "deletion mark " + shown(record.substr(0, 1)) + " is neither blank nor *";
}

// --- memo ---------------------------------------------------------------------------------------

// The memo references of the records read so far, checked a batch at a time: their texts are read
// together (MemoFile::readMany: on a network file system one round trip for the batch instead of
// one a text). A reference that is not a number is told at once; a text that is not inside the
// memo file or not ended there is told when its batch is read, in record order, by the memo
// file's own reader (each text of a batch that failed is read again alone to tell which).
class MemoChecks {
 public:
  static constexpr std::size_t kBatch = 512;
  MemoChecks(table::MemoFile& memo, Problems& problems) : memo_(memo), problems_(problems) {}
  void add(std::uint32_t recno, const table::FieldDef& f, std::string_view stored) {
    std::uint32_t block = 0;
    if (!table::parseMemoReference(stored, &block)) {
      flush();  // the ones before it first, so that the problems stay in record order
      return problems_.add(place(recno, f) + shown(stored) + " is not a memo block number");
    }
    if (block == 0) return;
    places_.push_back(place(recno, f));
    blocks_.push_back(block);
    if (blocks_.size() == kBatch) flush();
  }
  void flush() {
    if (blocks_.empty()) return;
    if (!memo_.readMany(blocks_, &texts_)) {
      std::string text;
      for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (Status s = memo_.read(blocks_[i], &text); !s) problems_.add(places_[i] + s.message());
    }
    places_.clear();
    blocks_.clear();
  }

 private:
  table::MemoFile& memo_;
  Problems& problems_;
  std::vector<std::string> places_;
  std::vector<std::uint32_t> blocks_;
  std::vector<std::string> texts_;
};

// --- index --------------------------------------------------------------------------------------

// An index of the table being checked: its file, the keys a fresh build would give, and what has
// been found wrong with it so far.
struct IndexCheck {
  explicit IndexCheck(const store::IndexDef& d) : def(&d), problems(d.file + ".kvx") {}
  const store::IndexDef* def;
  Problems problems;
  std::unique_ptr<table::IndexFile> file;
  std::optional<table::RecordKeys> keys;
  std::string fresh;  // the fresh build's key of record r at (r - 1) * width
  std::uint64_t counter = 0;
  // Whether the index was walked, and whether its change counter was still the one of its open
  // when the walk's hold read the header (nothing changes it during the hold).
  bool walked = false;
  bool stillAtWalk = false;
};

// Opens an index file and checks what its header says against the catalogue and the table.
void openIndex(CliContext& cx, const table::DbfFile& dbf, table::MemoFile* memo, IndexCheck& ix) {
  const std::string path = cx.path(ix.def->file + ".kvx");
  Status s = table::IndexFile::openForReading(cx.files, path, &ix.file);
  if (!s) {
    ix.file.reset();
    if (s.code() == Status::Code::NotFound)
      return ix.problems.add("missing (the program rebuilds it on its next open)");
    if (s.code() == Status::Code::Busy || s.code() == Status::Code::IoError) return ix.problems.unchecked(s.message());
    return ix.problems.add(s.message());
  }
  if (ix.file->expression() != ix.def->expression) {
    ix.problems.add("holds the key \"" + ix.file->expression() + "\", not \"" + ix.def->expression + "\"");
    ix.file.reset();
    return;
  }
  if (Status k = table::RecordKeys::compile(dbf, memo, ix.def->expression, values::DateProvider(cx.clock).settings(),
                                            &ix.keys);
      !k) {
    ix.problems.add("its key does not fit the table: " + k.message());
    ix.file.reset();
    return;
  }
  if (ix.keys->width() != ix.file->keyWidth()) {
    ix.problems.add("holds keys of " + std::to_string(ix.file->keyWidth()) + " characters, the table gives " +
                    std::to_string(ix.keys->width()));
    ix.file.reset();
    return;
  }
  ix.counter = ix.file->changeCounter();
}

// Walks the index in order and compares it with the fresh build: every record of the table
// once, under its own key, in (key, record) order. A fresh build holds every record, deleted
// ones too, as the engine's builds do. The walk runs in one read hold, its pages read beforehand
// in large pieces: one header read and a few reads for the whole file instead of a lock, a header
// read and a page read for every leaf; a change by another station waits for the walk (from
// memory, moments) rather than make it read again.
void compareIndex(IndexCheck& ix, std::uint32_t count) {
  if (Status h = ix.file->beginRead(); !h) {
    if (h.code() == Status::Code::Busy || h.code() == Status::Code::IoError) return ix.problems.unchecked(h.message());
    return ix.problems.add(h.message());
  }
  struct Hold {
    table::IndexFile& file;
    ~Hold() { file.endRead(); }
  } hold{*ix.file};
  ix.walked = true;
  ix.stillAtWalk = ix.file->changeCounter() == ix.counter;
  if (Status l = ix.file->loadPages(); !l) return ix.problems.add(l.message());
  const std::size_t w = static_cast<std::size_t>(ix.keys->width());
  std::vector<bool> seen(count + 1u, false);
  auto cursor = ix.file->cursor();
  cursor.setFollow(table::IndexFile::Cursor::Follow::EachPage);
  std::string prevKey;
  std::uint32_t prevRec = 0;
  Status s = cursor.first();
  for (; s && cursor.onEntry(); s = cursor.next()) {
    const std::uint32_t r = cursor.recno();
    const std::string_view key = cursor.key();
    const std::string at = "entry (\"" + platform::cp437ToUtf8(key) + "\", record " + std::to_string(r) + "): ";
    if (prevRec != 0 && (key < prevKey || (key == prevKey && r <= prevRec))) ix.problems.add(at + "out of order");
    prevKey.assign(key);
    prevRec = r;
    if (r < 1 || r > count) {
      ix.problems.add(at + "the table has no such record");
    } else if (seen[r]) {
      ix.problems.add(at + "the record is in the index twice");
    } else {
      seen[r] = true;
      std::string_view want = std::string_view(ix.fresh).substr((r - 1) * w, w);
      if (key != want) ix.problems.add(at + "the record's key is \"" + platform::cp437ToUtf8(want) + "\"");
    }
  }
  if (!s) return ix.problems.add(s.message());
  for (std::uint32_t r = 1; r <= count; ++r)
    if (!seen[r]) ix.problems.add("record " + std::to_string(r) + " is missing from the index");
}

// --- one table ----------------------------------------------------------------------------------

struct TablePass {
  std::vector<FileFinding> findings;
  bool still = true;  // the table and its indexes did not change during the pass
  bool busy = false;  // the table's open found it in exclusive use by another station
};

// Runs job(0) .. job(n - 1): at once on a network folder, where each mostly waits for the server;
// one after the other on a local disk, where each takes moments and handing them to the workers
// would cost more than it saves.
void eachOf(bool atOnce, std::size_t n, const std::function<void(std::size_t)>& job) {
  if (atOnce) return platform::runAll(n, job);
  for (std::size_t i = 0; i < n; ++i) job(i);
}

TablePass checkTable(CliContext& cx, platform::FolderNames& names, const store::TableDef& t, bool atOnce) {
  TablePass pass;
  Problems dbfProblems(t.name + ".dbf");
  bool hasMemo = false;
  for (const auto& f : t.fields) hasMemo = hasMemo || f.type == 'M';
  Problems memoProblems(t.name + ".dbt");
  std::vector<IndexCheck> indexes;
  for (const auto& d : t.indexes) indexes.emplace_back(d);

  auto finish = [&] {
    pass.findings.push_back(dbfProblems.finding);
    if (hasMemo) pass.findings.push_back(memoProblems.finding);
    for (auto& ix : indexes) pass.findings.push_back(ix.problems.finding);
    return pass;
  };
  auto notChecked = [&](const std::string& why) {
    if (hasMemo) memoProblems.unchecked(why);
    for (auto& ix : indexes) ix.problems.unchecked(why);
  };

  const std::string base = cx.path(t.name);
  if (!names.exists(base + ".dbf")) {
    dbfProblems.add("missing");
    notChecked("not checked: its table is missing");
    return finish();
  }
  if (std::string j = journalProblem(cx, names, t.name); !j.empty()) {
    dbfProblems.add(j);
    notChecked("not checked: its table is being replaced");
    return finish();
  }
  bool running = false;
  if (std::string j = rollbackProblem(cx, names, t.name, &running); !j.empty()) {
    if (running) dbfProblems.unchecked(j);
    else dbfProblems.add(j);
    notChecked("not checked: its table is in the middle of a change");
    return finish();
  }
  TableFiles files;
  if (Status s = openTableFiles(cx, base, &files); !s) {
    pass.busy = s.code() == Status::Code::Busy;
    if (s.code() == Status::Code::Busy || s.code() == Status::Code::IoError) dbfProblems.unchecked(s.message());
    else dbfProblems.add(s.message());
    notChecked("not checked: its table cannot be read");
    return finish();
  }
  table::DbfFile& dbf = *files.dbf;
  if (hasMemo && !files.memo) memoProblems.add(files.memoStatus.message());
  // Another program's code page that the program does not know: its letters above 127 read as
  // code page 437 ones, which they are not.
  if (table::tableCodePage(dbf.codePage()) == table::TableCodePage::Other) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(dbf.codePage()));
    dbfProblems.add(std::string("its header marks code page ") + byte +
                    ", neither code page 437 nor Windows-1252: its texts are read as code page 437");
  }

  std::uint32_t count = 0;
  if (Status s = dbf.recordCount(&count); !s) {
    dbfProblems.unchecked(s.message());
    return finish();
  }
  // Records the header lost (an append cut off before its count was written) are read by no
  // one until Reorganize/Sort recovers them: the check says so rather than pass them over.
  std::uint32_t pastCount = 0, livePastCount = 0;
  if (Status s = dbf.recordsPastCount(&pastCount, &livePastCount); !s) dbfProblems.add(s.message());
  if (livePastCount > 0)
    dbfProblems.add(std::to_string(livePastCount) + (livePastCount == 1 ? " record" : " records") +
                    " past the record count in its header (" + std::to_string(count) + "): Reorganize/Sort recovers " +
                    (livePastCount == 1 ? "it" : "them"));
  // The index files are opened, walked and closed at once: each is a few round trips on a
  // network share, and each keeps its own findings.
  eachOf(atOnce, indexes.size(), [&](std::size_t i) {
    IndexCheck& ix = indexes[i];
    openIndex(cx, dbf, files.memo.get(), ix);
    if (ix.file) ix.fresh.reserve(std::size_t(count) * std::size_t(ix.keys->width()));
  });

  // One pass over the records: fields by type, memo references, the keys of a fresh build.
  RecordReader reader(dbf, count);
  std::optional<MemoChecks> memos;
  if (files.memo) memos.emplace(*files.memo, memoProblems);
  std::uint32_t r = 0;
  std::string_view bytes;
  std::string record, key;
  while (reader.next(&r, &bytes)) {
    if (std::string p = markProblem(bytes); !p.empty()) dbfProblems.add("record " + std::to_string(r) + ": " + p);
    for (std::size_t i = 0; i < dbf.fields().size(); ++i) {
      const table::FieldDef& f = dbf.fields()[i];
      std::string_view stored = bytes.substr(dbf.fieldOffset(i), static_cast<std::size_t>(f.width));
      if (f.type == 'M') {
        if (memos) memos->add(r, f, stored);
      } else if (std::string p = fieldProblem(f, stored); !p.empty()) {
        dbfProblems.add(place(r, f) + p);
      }
    }
    record.assign(bytes);
    for (auto& ix : indexes) {
      if (!ix.file) continue;
      if (Status s = ix.keys->keyOf(record, &key); !s) {
        ix.problems.add("record " + std::to_string(r) + ": its key cannot be computed: " + s.message());
        key.assign(static_cast<std::size_t>(ix.keys->width()), ' ');
      }
      ix.fresh += key;
    }
  }
  if (memos) memos->flush();
  if (!reader.status()) dbfProblems.add(reader.status().message());

  if (reader.status())
    eachOf(atOnce, indexes.size(), [&](std::size_t i) {
      if (indexes[i].file) compareIndex(indexes[i], count);
    });

  // Still? The count and every change counter as they were before the pass.
  std::uint32_t after = 0;
  pass.still = dbf.recordCount(&after) && after == count;
  for (auto& ix : indexes) {
    if (!ix.file) continue;
    if (ix.walked) pass.still = pass.still && ix.stillAtWalk;
    else pass.still = pass.still && ix.file->refresh() && ix.file->changeCounter() == ix.counter;
  }
  eachOf(atOnce, indexes.size() + 1, [&](std::size_t i) {
    if (i == 0) {
      files.memo.reset();
      files.dbf.reset();
    } else {
      indexes[i - 1].file.reset();
    }
  });
  return finish();
}

// --- leftovers ----------------------------------------------------------------------------------

// The copies beside a table that a run which stopped left (none while a program that may still
// need them has the table open), one finding each. Asked after the table's pass, when the check
// itself no longer has the table open.
void leftoverFindings(CliContext& cx, platform::FolderNames& names, const store::TableDef& t,
                      std::vector<FileFinding>* out) {
  const std::string prefix = cx.path("");
  for (const std::string& copy : table::findLeftovers(cx.files, cx.path(t.name), store::indexPaths(t, prefix), &names))
    out->push_back(
        {copy.substr(prefix.size()), "a copy left by a run that stopped; the next start of the program removes it"});
}

// One table's findings: a pass over a still table (a few passes at most), then the copies left
// beside it.
std::vector<FileFinding> tableFindings(CliContext& cx, platform::FolderNames& names, const store::TableDef& t,
                                       bool atOnce, bool* busy) {
  TablePass pass = checkTable(cx, names, t, atOnce);
  for (int again = 1; !pass.still && again < kStillPasses; ++again) pass = checkTable(cx, names, t, atOnce);
  *busy = pass.busy;
  std::vector<FileFinding> out = std::move(pass.findings);
  leftoverFindings(cx, names, t, &out);
  return out;
}

}  // namespace

// On a network folder the tables are checked at once (runAll), each with its memo and index
// files as one job (its index files again at once): there nearly all of a table's time is round
// trips to the server (opens, locks, header reads, closes), and the tables do not wait for each
// other. On a local disk they are checked one after the other, which is as quick. Each job keeps
// its findings and they are reported in the catalogue's order, so the report is the one a check
// of one table after the other gives. The first pass waits for no table another station uses
// exclusively: such a table is checked again after the others, alone, with the wait of the
// command, so that its waiting note names it and the clock and the message stream are used by
// one thread only.
std::vector<FileFinding> checkFiles(CliContext& cx) {
  // The folder's names, listed once for the questions of which files are there (each table,
  // its journals and index files, the copies a run left) instead of a lookup for each name. A
  // file made while the check runs is one it does not see, as with a lookup made before it.
  // The opens ask through it too, so that the question each open asks first (is the name a
  // regular file?) is answered by the listing's kinds. The jobs only read it.
  platform::FolderNames names(cx.files, cx.path(""));
  CliContext listed{cx.folder, names, cx.clock, cx.waitSeconds, cx.messages};
  CliContext firstTry{cx.folder, names, cx.clock, 0, cx.messages};
  const std::vector<store::TableDef>& tables = store::catalogue();
  std::vector<std::vector<FileFinding>> found(tables.size());
  std::vector<char> busy(tables.size(), 0);
  const bool remote = cx.files.remoteFolder(cx.folder);
  eachOf(remote, tables.size(), [&](std::size_t i) {
    bool b = false;
    found[i] = tableFindings(firstTry, names, tables[i], remote, &b);
    busy[i] = b ? 1 : 0;
  });
  std::vector<FileFinding> all;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    bool stillBusy = false;
    if (busy[i] && cx.waitSeconds > 0) found[i] = tableFindings(listed, names, tables[i], remote, &stillBusy);
    all.insert(all.end(), found[i].begin(), found[i].end());
  }
  return all;
}

int runCheck(CliContext& cx, std::ostream& out, Format format, bool quiet) {
  std::vector<FileFinding> findings = checkFiles(cx);
  const bool text = format == Format::Text;
  int wrong = 0, unchecked = 0, missing = 0;
  for (const FileFinding& f : findings) {
    if (f.problem.empty()) {
      if (text && !quiet) out << f.file << ": ok\n";
      continue;
    }
    if (text) {
      out << f.file << ": " << f.problem;
      if (f.moreProblems > 0)
        out << " (and " << f.moreProblems << " more problem" << (f.moreProblems == 1 ? "" : "s") << ")";
      out << "\n";
    }
    if (f.unchecked) ++unchecked;
    else ++wrong;
    if (f.problem == "missing") ++missing;
  }
  if (!text) writeFindingsJson(findings, quiet, out);
  const int files = static_cast<int>(findings.size());
  if (text && (!quiet || wrong + unchecked > 0))
    out << files << " files: " << (files - wrong - unchecked) << " ok, " << wrong << " with problems, " << unchecked
        << " not checked\n";
  if (wrong > 0 && missing == static_cast<int>(store::catalogue().size())) {
    cx.messages << "kovasto: no inventory in " << (cx.folder.empty() ? "the current folder" : cx.folder) << "\n";
    return kExitCannotRun;
  }
  if (wrong > 0) return kExitProblem;
  return unchecked > 0 ? kExitCannotRun : kExitOk;
}

}  // namespace kv::cli
