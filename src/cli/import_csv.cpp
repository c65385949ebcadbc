#include "cli/import_csv.h"

#include <algorithm>
#include <memory>

#include "cli/cli_options.h"
#include "cli/csv_reader.h"
#include "cli/export_csv.h"
#include "cli/import_match.h"
#include "cli/import_rows.h"
#include "platform/text_encoding.h"
#include "store/catalogue.h"
#include "table/engine.h"

namespace kv::cli {

using table::Status;

namespace {

const char* const kImportable[] = {"system", "softwre", "hardwre", "vendor", "types", "htype"};

// The rows of one batch of appends, at most about this many bytes: what the second reading holds.
constexpr std::size_t kBatchBytes = std::size_t(8) << 20;

// Pages each open index keeps in memory (4 MiB): enough for the upper levels of any tree, so a
// seek or an insert reads about one page, while the default cache, sized for browsing, would grow
// to 64 MiB an index over a million inserts or seeks.
constexpr std::size_t kIndexCachePages = 1024;

// What becomes of a row: 0 added, kLeftOut unchanged or left out, any other value the record it
// updates. The first reading keeps it for the rows that are not added only (with the row's
// number), so that a plain import of any size keeps nothing per row.
constexpr std::uint32_t kAdded = 0;
constexpr std::uint32_t kLeftOut = 0xFFFFFFFFu;

std::vector<table::IndexSpec> indexesOf(const std::string& table) {
  std::vector<table::IndexSpec> out;
  for (const auto& d : store::findTable(table)->indexes) out.push_back({d.file, d.expression});
  return out;
}

// Opens a table of the data folder in the engine, shared, waiting for other stations as the
// screens do; with its index files when it is to be changed.
// tableName: the table imported into (the others are code tables).
Status openWaiting(CliContext& cx, table::Engine& engine, const std::string& name, bool writing,
                   const std::string& tableName, table::WorkArea** out) {
  const std::string path = cx.path(name);
  table::OpenOptions o;
  o.shared = true;
  o.readOnly = !writing;
  o.indexCachePages = kIndexCachePages;
  const std::string wait = "Waiting for use of file " + path + ".dbf. Please wait...";
  if (Status s = retryWhileBusy(cx, wait, [&] { return engine.open(path, o, out); }); !s) return s;
  // Refused on a table holding records past its count before its index files are opened (which
  // would rebuild them): nothing of the folder changes. A dry run is refused as the import would be.
  if (name == tableName) {
    if (Status s = (*out)->checkAppend(); !s) return s;
  }
  if (!writing) return Status::success();
  return retryWhileBusy(cx, wait, [&] { return (*out)->setIndexes(indexesOf(name)); });
}

// The codes of field in area (the table tableName), as lookups compare them: sought in the
// table's index on the code where it has one and it opens, else every code read now. A code
// stored with blanks before it has an index key that a seek of its trimmed form does not find:
// then too every code is read.
Status codesOf(CliContext& cx, table::WorkArea& area, const std::string& tableName, const char* field,
               CodesOnFile* out) {
  const store::IndexDef* def = nullptr;
  const std::string expression = "UPPER(" + table::upperAscii(field) + ")";
  for (const store::IndexDef& d : store::findTable(tableName)->indexes)
    if (table::upperAscii(d.expression) == expression) def = &d;
  if (!def) return out->readAll(area, field);
  const std::string path = area.indexPath(def->file);
  int order = 0;
  for (std::size_t i = 0; i < area.indexCount(); ++i)
    if (area.index(i).path() == path) order = static_cast<int>(i) + 1;
  if (order == 0 && area.indexCount() == 0 && cx.files.exists(path) && area.setIndexes({{def->file, def->expression}}))
    order = 1;
  if (order == 0) return out->readAll(area, field);
  if (Status s = area.setOrder(order); !s) return s;
  if (Status s = area.seek(" ", table::SeekMode::Soft); !s) return s;
  std::string key;
  for (int blanks = 0; !area.eof(); ++blanks) {
    if (Status s = area.currentKey(order, &key); !s) return s;
    if (key.empty() || key[0] != ' ') break;
    // Blank codes are never looked up; a few of them are stepped over.
    if (key.find_first_not_of(' ') != std::string::npos || blanks == 64) return out->readAll(area, field);
    if (Status s = area.skip(1); !s) return s;
  }
  out->seekIn(area, order);
  return Status::success();
}

// One code table the import reads, and adds to with --add-codes.
struct CodeTable {
  const char* table;
  const char* field;
  CodesOnFile OnFile::*set;
  std::vector<std::string> NewCodes::*added;
  const char* plural;
};

// The order of the rows is the order in which runImport opens these tables, and so part of the
// fixed lock order; moving a row changes it.
const CodeTable kCodeTables[] = {
    {"types", "MTYPE", &OnFile::softwareTypes, &NewCodes::softwareTypes, "program types"},
    {"htype", "HTYPE", &OnFile::hardwareTypes, &NewCodes::hardwareTypes, "device types"},
    {"vendor", "VENDOR", &OnFile::vendors, &NewCodes::vendors, "vendors"},
};

bool needs(const References& r, const CodeTable& c) {
  return (c.set == &OnFile::softwareTypes && r.softwareTypes) || (c.set == &OnFile::hardwareTypes && r.hardwareTypes) ||
         (c.set == &OnFile::vendors && r.vendors);
}

// Records holding nothing but a code, for a code table.
std::vector<NewRecord> codeRecords(const table::WorkArea& area, const char* field,
                                   const std::vector<std::string>& codes) {
  std::vector<NewRecord> out;
  int fi = area.fieldIndex(field);
  for (const std::string& code : codes) {
    NewRecord rec;
    rec.bytes = " ";
    for (int i = 0; i < static_cast<int>(area.fields().size()); ++i) {
      const table::FieldDef& f = area.fields()[static_cast<std::size_t>(i)];
      std::string stored(static_cast<std::size_t>(f.width), ' ');
      if (i == fi) stored = table::encodeField(f, values::Value(code));
      rec.bytes += stored;
    }
    out.push_back(std::move(rec));
  }
  return out;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The file to read: standard input spooled for "-", else the named file through the file system.
bool openInput(CliContext& cx, const std::string& file, std::unique_ptr<platform::File>* out, std::string* error) {
  platform::IoResult r =
      file == "-" ? platform::spoolStandardInput(out) : cx.files.open(file, platform::OpenMode::ReadOnly, out);
  if (r) return true;
  // The system's reason, after the name the open gives.
  const std::string named = "cannot open " + file + ": ";
  *error = r.message.rfind(named, 0) == 0 ? r.message.substr(named.size()) : r.message;
  return false;
}

// One import from its first reading to its commit.
class Import {
 public:
  Import(CliContext& cx, const store::TableDef& t, std::string file, const ImportOptions& o, std::ostream& out)
      : cx_(cx), t_(t), file_(std::move(file)), o_(o), out_(out), engine_(cx.files, &cx.clock) {}

  int run();

 private:
  int cannot(const Status& s) {
    giveUp();
    cx_.messages << "kovasto: " << (s.message().empty() ? "the import could not go on" : s.message())
                 << "\nkovasto: nothing was imported\n";
    return exitStatusOf(s) == kExitOk ? kExitCannotRun : exitStatusOf(s);
  }
  void giveUp() {
    if (inTransaction_) (void)engine_.rollback(changing_);
    inTransaction_ = false;
  }
  void problem(const std::string& p) {
    ++problems_;
    // One line, one write: the messages are often an unbuffered stream, and a file may have a
    // problem on every row.
    cx_.messages << (shown() + ": " + p + "\n");
  }
  std::string shown() const { return file_ == "-" ? "standard input" : file_; }
  std::string counts(std::size_t added, std::size_t updated, std::size_t unchanged, std::size_t refused) const {
    return std::to_string(added) + " added, " + std::to_string(updated) + " updated, " + std::to_string(unchanged) +
           " unchanged, " + std::to_string(refused) + " refused";
  }

  Status openTables();
  bool keyFields(const std::vector<int>& columns, std::vector<int>* out);
  Status firstReading(bool* ok);
  Status secondReading();
  Status updateRecord(std::uint32_t recno, const NewRecord& rec);
  // The vendor code rules of a vendor row that goes in (added, or changing a record's code).
  void checkVendorCode(const CsvRow& row, const NewRecord& rec, std::uint32_t updates);

  CliContext& cx_;
  const store::TableDef& t_;
  std::string file_;
  const ImportOptions& o_;
  std::ostream& out_;
  table::Engine engine_;
  std::unique_ptr<platform::TextDecoder> decoder_;
  std::unique_ptr<platform::File> input_;
  table::WorkArea* target_ = nullptr;
  OnFile onFile_;
  std::vector<std::pair<const CodeTable*, table::WorkArea*>> codeAreas_;
  std::vector<table::WorkArea*> changing_;  // the tables of the transaction, the rows' table last
  bool inTransaction_ = false;
  std::unique_ptr<RowChecker> checker_;
  std::vector<int> columns_, key_;
  std::unique_ptr<RecordMatcher> matcher_;
  SeenKeys seenKeys_, seenVendors_;
  int vendorField_ = -1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> fates_;  // (data row from 0, fate) of rows not added
  std::uint64_t digest_ = 0;
  std::size_t rows_ = 0, problems_ = 0, refused_ = 0, added_ = 0, updated_ = 0, unchanged_ = 0;
};

Status Import::openTables() {
  // The table first, then what it refers to: every import takes its locks in this one order.
  const bool writing = !o_.dryRun;
  if (Status s = openWaiting(cx_, engine_, t_.name, writing, t_.name, &target_); !s) return s;
  const References refs = referencesOf(t_.name);
  if (refs.systems) {
    table::WorkArea* systems = nullptr;
    if (Status s = openWaiting(cx_, engine_, "system", false, t_.name, &systems); !s) return s;
    // Open for the lookups of both readings.
    if (Status s = codesOf(cx_, *systems, "system", "SYS_NO", &onFile_.systems); !s) return s;
  }
  for (const CodeTable& c : kCodeTables) {
    if (!needs(refs, c)) continue;
    table::WorkArea* area = c.table == t_.name ? target_ : nullptr;
    if (!area) {
      // With --add-codes the code table may take new codes: open for writing, in the transaction.
      const bool adding = o_.addCodes && writing;
      if (Status s = openWaiting(cx_, engine_, c.table, adding, t_.name, &area); !s) return s;
      if (adding) changing_.push_back(area);
    }
    codeAreas_.emplace_back(&c, area);
  }
  changing_.push_back(target_);
  if (writing) {
    // The new codes and the rows go in as one transaction, the rows' table leading: a kill or a
    // full disk at any moment leaves all of them or none. It holds the append locks of its tables
    // from here on, so the codes read now are still the codes on file when the new ones go in.
    const std::string wait = "Waiting for use of file " + target_->dbfPath() + ". Please wait...";
    if (Status s = retryWhileBusy(cx_, wait, [&] { return engine_.beginTransaction(changing_); }); !s) return s;
    inTransaction_ = true;
  }
  for (const auto& [c, area] : codeAreas_)
    if (Status s = codesOf(cx_, *area, c->table, c->field, &(onFile_.*c->set)); !s) return s;
  return Status::success();
}

// The fields of --key, each a column of the file.
bool Import::keyFields(const std::vector<int>& columns, std::vector<int>* out) {
  for (const std::string& name : o_.key) {
    const int f = table::findField(target_->fields(), name);
    const std::string what = "--key " + name + ": ";
    if (f < 0) problem(what + "\"" + name + "\" is no field of " + t_.name);
    else if (target_->fields()[static_cast<std::size_t>(f)].type == 'M') problem(what + "a memo field is no key");
    else if (std::find(columns.begin(), columns.end(), f) == columns.end())
      problem(what + "the file has no such column");
    else if (std::find(out->begin(), out->end(), f) == out->end()) out->push_back(f);
  }
  return problems_ == 0;
}

void Import::checkVendorCode(const CsvRow& row, const NewRecord& rec, std::uint32_t updates) {
  if (vendorField_ < 0) return;
  const table::FieldDef& f = target_->fields()[static_cast<std::size_t>(vendorField_)];
  std::size_t offset = 1;
  for (int i = 0; i < vendorField_; ++i) offset += static_cast<std::size_t>(target_->fields()[std::size_t(i)].width);
  const std::string key = codeKey(rec.bytes.substr(offset, static_cast<std::size_t>(f.width)));
  const std::string at = "line " + std::to_string(row.line) + ", field vendor: ";
  bool own = false;  // the code the updated record holds already
  if (updates != kAdded) {
    if (target_->goTo(updates)) own = codeKey(target_->stored(vendorField_)) == key;
  }
  if (key.empty()) {
    problem(at + "a vendor code must not be empty");
    return;
  }
  if (!own && onFile_.vendors.has(key)) problem(at + "vendor \"" + key + "\" is on file already");
  else if (long first = seenVendors_.firstLine(digestOf(key), row.line); first != 0)
    problem(at + "vendor \"" + key + "\" is given on line " + std::to_string(first) + " already");
}

Status Import::firstReading(bool* ok) {
  *ok = false;
  CsvReader reader(*input_, o_.delimiter, decoder_->identity());
  std::string error;
  CsvRow row;
  if (!reader.next(&row, &error)) {
    if (!error.empty()) problem(error);
    else problem("line 1: the file is empty; it needs a header row naming fields of " + t_.name);
    return Status::success();
  }
  checker_ =
      std::make_unique<RowChecker>(t_.name, target_->fields(), onFile_, o_.addCodes && t_.name != "vendor", *decoder_);
  auto sink = [&](const std::string& p) { problem(p); };
  if (!checker_->header(row, sink)) return Status::success();
  columns_ = checker_->columns();
  if (!keyFields(columns_, &key_)) return Status::success();
  if (t_.name == "vendor") vendorField_ = target_->fieldIndex("vendor");
  // Rows are matched with --key on its fields, without it on every column (rows equal to a record).
  std::vector<int> matchOn = key_.empty() ? columns_ : key_;
  if (Status s = RecordMatcher::make(*target_, matchOn, !key_.empty(), !o_.dryRun, &matcher_); !s) return s;
  // Whatever ends the reading, the read holds of its seeks end with it: the writing follows.
  struct Pause {
    RecordMatcher& m;
    OnFile& codes;
    ~Pause() {
      m.pause();
      codes.pause();
    }
  } pause{*matcher_, onFile_};

  NewRecord rec;
  std::vector<std::uint32_t> found;
  while (reader.next(&row, &error)) {
    ++rows_;
    const std::size_t before = problems_;
    std::uint32_t fate = kAdded;
    if (checker_->row(row, &rec, sink)) {
      if (Status s = matcher_->find(rec, &found); !s) return s;
      const std::string line = "line " + std::to_string(row.line);
      if (!key_.empty()) {
        std::string keyText;
        for (int f : key_) {
          const auto& d = target_->fields()[static_cast<std::size_t>(f)];
          std::size_t offset = 1;
          for (int i = 0; i < f; ++i) offset += static_cast<std::size_t>(target_->fields()[std::size_t(i)].width);
          keyText += table::upperAscii(rec.bytes.substr(offset, static_cast<std::size_t>(d.width)));
        }
        if (long first = seenKeys_.firstLine(digestOf(keyText), row.line); first != 0) {
          problem(line + ": the key is given on line " + std::to_string(first) + " already");
        } else if (found.size() > 1) {
          problem(line + ": the key is held by records " + std::to_string(found[0]) + " and " +
                  std::to_string(found[1]) + " on file; --key must name fields that single out one record");
        } else if (found.size() == 1) {
          bool same = false;
          if (Status s = matcher_->sameAs(found[0], rec, columns_, &same); !s) return s;
          fate = same ? kLeftOut : found[0];
        }
      } else if (!found.empty()) {
        if (o_.skipDuplicates) {
          fate = kLeftOut;
        } else {
          cx_.messages << (shown() + ": " + line + ": the same as record " + std::to_string(found[0]) +
                           " on file (--skip-duplicates leaves it out)\n");
        }
      }
      if (fate != kLeftOut) checkVendorCode(row, rec, fate);
    }
    if (problems_ != before) {
      ++refused_;
      fate = kLeftOut;
    } else if (fate == kAdded) {
      ++added_;
    } else if (fate == kLeftOut) {
      ++unchanged_;
    } else {
      ++updated_;
    }
    if (fate != kAdded) fates_.emplace_back(static_cast<std::uint32_t>(rows_ - 1), fate);
    if (rows_ % RecordMatcher::kRowsPerHold == 0) {
      matcher_->pause();
      onFile_.pause();
    }
  }
  if (!error.empty()) {
    problem(error);
    return Status::success();
  }
  if (Status s = onFile_.status(); !s) return s;
  digest_ = reader.digest();
  *ok = problems_ == 0;
  return Status::success();
}

Status Import::updateRecord(std::uint32_t recno, const NewRecord& rec) {
  if (Status s = target_->goTo(recno); !s) return s;
  const std::string wait =
      "Waiting for record " + std::to_string(recno) + " of " + target_->dbfPath() + ". Please wait...";
  if (Status s = retryWhileBusy(cx_, wait, [&] { return target_->lockRecord(); }); !s) return s;
  std::size_t offset = 1;
  std::vector<std::size_t> offsets;
  for (const auto& f : target_->fields()) {
    offsets.push_back(offset);
    offset += static_cast<std::size_t>(f.width);
  }
  for (int f : columns_) {
    const table::FieldDef& d = target_->fields()[static_cast<std::size_t>(f)];
    Status s;
    if (d.type == 'M') {
      std::string text;
      for (const auto& [fi, t] : rec.memos)
        if (fi == f) text = t;
      s = target_->put(f, values::Value(text));
    } else {
      s = target_->putStored(f, std::string_view(rec.bytes).substr(offsets[std::size_t(f)], std::size_t(d.width)));
    }
    if (!s) return s;
  }
  return target_->write();
}

Status Import::secondReading() {
  CsvReader reader(*input_, o_.delimiter, decoder_->identity());
  RowChecker checker(t_.name, target_->fields(), onFile_, o_.addCodes && t_.name != "vendor", *decoder_);
  std::string error;
  CsvRow row;
  bool same = reader.next(&row, &error) && checker.header(row, [](const std::string&) {});
  // More new records than the table holds: their index entries come from one build of each index
  // at the commit (as one call with all of them would make), not from an insert each.
  std::uint32_t onFile = 0;
  if (Status s = target_->recordCount(&onFile); !s) return s;
  const bool indexesAtCommit = added_ > onFile;
  std::vector<NewRecord> batch;
  std::size_t bytes = 0;
  auto flush = [&]() -> Status {
    onFile_.pause();
    Status s = target_->appendStoredMany(batch, indexesAtCommit);
    batch.clear();
    bytes = 0;
    return s;
  };
  NewRecord rec;
  auto fate = fates_.begin();
  std::size_t i = 0;
  // The lookups' read holds end before each batch is written and with the reading.
  struct Pause {
    OnFile& codes;
    ~Pause() { codes.pause(); }
  } pause{onFile_};
  for (; same && reader.next(&row, &error); ++i) {
    if (i % RecordMatcher::kRowsPerHold == 0) onFile_.pause();
    same = checker.row(row, &rec, [](const std::string&) {});
    std::uint32_t what = kAdded;
    if (fate != fates_.end() && fate->first == i) what = (fate++)->second;
    if (!same || what == kLeftOut) continue;
    if (what != kAdded) {
      onFile_.pause();
      if (Status s = updateRecord(what, rec); !s) return s;
      continue;
    }
    bytes += rec.bytes.size();
    for (const auto& m : rec.memos) bytes += m.second.size();
    batch.push_back(std::move(rec));
    rec = NewRecord{};
    if (bytes >= kBatchBytes)
      if (Status s = flush(); !s) return s;
  }
  if (Status s = onFile_.status(); !s) return s;
  if (i != rows_) same = false;
  if (!error.empty()) same = false;
  if (same && !batch.empty())
    if (Status s = flush(); !s) return s;
  if (!same || reader.digest() != digest_) return Status::invalid(shown() + " changed while it was read");
  return Status::success();
}

int Import::run() {
  std::string error;
  decoder_ = platform::TextDecoder::open(o_.encoding, &error);
  if (!decoder_) {
    cx_.messages << "kovasto: --encoding: " << error << "\n";
    return kExitCannotRun;
  }
  if (!openInput(cx_, file_, &input_, &error)) {
    cx_.messages << "kovasto: cannot read " << shown() << ": " << error << "\n";
    return kExitCannotRun;
  }
  if (Status s = openTables(); !s) return cannot(s);
  bool ok = false;
  if (Status s = firstReading(&ok); !s) return cannot(s);
  if (!ok) {
    giveUp();
    cx_.messages << "kovasto: " << plural(problems_, "problem", "problems") << " found; nothing was imported\n";
    if (rows_ > 0)
      cx_.messages << "kovasto: " << t_.name << ": " << counts(0, 0, 0, refused_) << " (of " << rows_ << ")\n";
    return kExitProblem;
  }
  if (rows_ == 0) {
    giveUp();
    out_ << "kovasto: " << shown() << " holds no rows; nothing was imported\n";
    return kExitOk;
  }
  matcher_.reset();  // its digests are of no use to the writing, and the index builds want the room
  seenKeys_ = SeenKeys();
  seenVendors_ = SeenKeys();

  std::string addedNote;
  std::vector<std::pair<table::WorkArea*, std::vector<NewRecord>>> codes;
  for (const auto& [c, area] : codeAreas_) {
    const std::vector<std::string>& added = checker_->codes().*(c->added);
    if (area == target_ || added.empty()) continue;
    if (!o_.dryRun && std::find(changing_.begin(), changing_.end(), area) == changing_.end()) continue;
    codes.emplace_back(area, codeRecords(*area, c->field, added));
    addedNote += (addedNote.empty() ? ", added " : " and ") + std::to_string(added.size()) + " " + c->plural;
  }
  const std::string summary = counts(added_, updated_, unchanged_, refused_) + addedNote;
  if (o_.dryRun) {
    out_ << "kovasto: " << t_.name << " would get: " << summary << " (dry run: nothing was written)\n";
    return kExitOk;
  }
  if (added_ + updated_ == 0 && codes.empty()) {
    giveUp();
    out_ << "kovasto: " << t_.name << ": " << summary << "\n";
    return kExitOk;
  }
  for (auto& [area, records] : codes)
    if (Status s = area->appendStoredMany(records); !s) return cannot(s);
  if (Status s = secondReading(); !s) return cannot(s);
  bool committed = false;
  Status s = engine_.commit(changing_, &committed);
  inTransaction_ = false;
  if (!s && !committed) {
    cx_.messages << "kovasto: " << (s.message().empty() ? "the import could not go on" : s.message())
                 << "\nkovasto: nothing was imported\n";
    return exitStatusOf(s) == kExitOk ? kExitCannotRun : exitStatusOf(s);
  }
  out_ << "kovasto: " << t_.name << ": " << summary << "\n";
  if (s) return kExitOk;
  cx_.messages << "kovasto: the rows are in, but not everything around them is finished (" << s.message()
               << "); the program finishes it on its next open of the table\n";
  return kExitCannotRun;
}

}  // namespace

// Compares exactly, letter case included; runImport therefore passes the catalogue's name and not
// the word the user typed.
bool importable(const std::string& table) {
  for (const char* t : kImportable)
    if (table == t) return true;
  return false;
}

int runImport(CliContext& cx, const std::string& tableName, const std::string& file, const ImportOptions& options,
              std::ostream& out) {
  const store::TableDef* t = tableByName(cx, tableName);
  if (!t) return kExitCannotRun;
  if (!importable(t->name)) {
    cx.messages << "kovasto: --import adds to system, softwre, hardwre, vendor, types or htype, not " << t->name
                << "\n";
    return kExitCannotRun;
  }
  Import run(cx, *t, file, options, out);
  return run.run();
}

int runImport(CliContext& cx, const std::string& table, const std::string& file, bool addCodes, std::ostream& out) {
  ImportOptions o;
  o.addCodes = addCodes;
  return runImport(cx, table, file, o, out);
}

}  // namespace kv::cli
