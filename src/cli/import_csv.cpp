#include "cli/import_csv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/cli_options.h"
#include "cli/csv_reader.h"
#include "cli/export_csv.h"
#include "cli/import_rows.h"
#include "cli/table_append.h"
#include "store/catalogue.h"
#include "table/engine.h"

namespace kv::cli {

using table::Status;

namespace {

const char* const kImportable[] = {"system", "softwre", "hardwre", "vendor", "types", "htype"};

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
  const std::string wait = "Waiting for use of file " + path + ".dbf. Please wait...";
  if (Status s = retryWhileBusy(cx, wait, [&] { return engine.open(path, o, out); }); !s || !writing) return s;
  // Refused on a table holding records past its count before its index files are opened (which
  // would rebuild them): nothing of the folder changes.
  if (name == tableName) {
    if (Status s = (*out)->checkAppend(); !s) return s;
  }
  return retryWhileBusy(cx, wait, [&] { return (*out)->setIndexes(indexesOf(name)); });
}

// The codes of one field of every visible record, as lookups compare them.
Status readCodes(table::WorkArea& area, const char* field, std::set<std::string>* out) {
  return area.scanVisible([&](std::uint32_t, const values::FieldSource& rec) {
    if (auto v = rec.field(field); v && v->isText()) out->insert(codeKey(v->text()));
    return true;
  });
}

// One code table the import reads, and adds to with --add-codes.
struct CodeTable {
  const char* table;
  const char* field;
  std::set<std::string> OnFile::*set;
  std::vector<std::string> NewCodes::*added;
  const char* plural;
};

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

bool readFile(const std::string& path, std::string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::strerror(errno);
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) {
    *error = "read error";
    return false;
  }
  return true;
}

}  // namespace

bool importable(const std::string& table) {
  for (const char* t : kImportable)
    if (table == t) return true;
  return false;
}

int runImport(CliContext& cx, const std::string& tableName, const std::string& file, bool addCodes, std::ostream& out) {
  const store::TableDef* t = tableByName(cx, tableName);
  if (!t) return kExitCannotRun;
  if (!importable(t->name)) {
    cx.messages << "kovasto: --import adds to system, softwre, hardwre, vendor, types or htype, not " << t->name
                << "\n";
    return kExitCannotRun;
  }
  std::string text, error;
  if (!readFile(file, &text, &error)) {
    cx.messages << "kovasto: cannot read " << file << ": " << error << "\n";
    return kExitCannotRun;
  }
  std::vector<CsvRow> rows;
  if (!parseCsv(text, &rows, &error)) {
    cx.messages << file << ": " << error << "\nkovasto: nothing was imported\n";
    return kExitProblem;
  }
  text.clear();
  text.shrink_to_fit();

  auto cannot = [&](const Status& s) {
    cx.messages << "kovasto: " << (s.message().empty() ? "the import could not go on" : s.message())
                << "\nkovasto: nothing was imported\n";
    return exitStatusOf(s) == kExitOk ? kExitCannotRun : exitStatusOf(s);
  };

  // The table first, then what it refers to: every import takes its locks in this one order.
  table::Engine engine(cx.files, &cx.clock);
  table::WorkArea* target = nullptr;
  if (Status s = openWaiting(cx, engine, t->name, true, t->name, &target); !s) return cannot(s);

  const References refs = referencesOf(t->name);
  OnFile onFile;
  if (refs.systems) {
    table::WorkArea* systems = nullptr;
    if (Status s = openWaiting(cx, engine, "system", false, t->name, &systems); !s) return cannot(s);
    if (Status s = readCodes(*systems, "SYS_NO", &onFile.systems); !s) return cannot(s);
    (void)engine.close(systems->alias());
  }
  std::vector<std::pair<const CodeTable*, table::WorkArea*>> codeAreas;
  std::vector<table::WorkArea*> changing;  // the tables of the transaction, the rows' table last
  for (const CodeTable& c : kCodeTables) {
    if (!needs(refs, c)) continue;
    table::WorkArea* area = c.table == t->name ? target : nullptr;
    if (!area) {
      // With --add-codes the code table may take new codes: open for writing, in the transaction.
      if (Status s = openWaiting(cx, engine, c.table, addCodes, t->name, &area); !s) return cannot(s);
      if (addCodes) changing.push_back(area);
    }
    codeAreas.emplace_back(&c, area);
  }
  changing.push_back(target);

  // The new codes and the rows go in as one transaction, the rows' table leading: a kill or a
  // full disk at any moment leaves all of them or none. It holds the append locks of its tables
  // from here on, so the codes read now are still the codes on file when the new ones go in.
  const std::string wait = "Waiting for use of file " + target->dbfPath() + ". Please wait...";
  if (Status s = retryWhileBusy(cx, wait, [&] { return engine.beginTransaction(changing); }); !s) return cannot(s);
  auto giveUp = [&] { (void)engine.rollback(changing); };
  for (const auto& [c, area] : codeAreas) {
    if (Status s = readCodes(*area, c->field, &(onFile.*c->set)); !s) {
      giveUp();
      return cannot(s);
    }
  }

  ImportPlan plan = planImport(t->name, target->fields(), rows, onFile, addCodes && t->name != "vendor");
  if (!plan.problems.empty()) {
    giveUp();
    for (const std::string& p : plan.problems) cx.messages << file << ": " << p << "\n";
    cx.messages << "kovasto: " << plan.problems.size() << " problem" << (plan.problems.size() == 1 ? "" : "s")
                << " found; nothing was imported\n";
    return kExitProblem;
  }
  if (plan.records.empty()) {
    giveUp();
    out << "kovasto: " << file << " holds no rows; nothing was imported\n";
    return kExitOk;
  }

  std::vector<TableAppend> tables;
  std::string addedNote;
  for (const auto& [c, area] : codeAreas) {
    const std::vector<std::string>& codes = plan.codes.*(c->added);
    if (area == target || std::find(changing.begin(), changing.end(), area) == changing.end()) continue;
    tables.push_back({area, codes.empty() ? std::vector<NewRecord>{} : codeRecords(*area, c->field, codes)});
    if (!codes.empty())
      addedNote += (addedNote.empty() ? ", added " : " and ") + std::to_string(codes.size()) + " " + c->plural;
  }
  tables.push_back({target, std::move(plan.records)});
  const std::size_t imported = tables.back().records.size();

  bool appended = false;
  Status s = appendAllOrNothing(engine, tables, &appended);
  if (!s && !appended) return cannot(s);
  out << "kovasto: imported " << imported << " row" << (imported == 1 ? "" : "s") << " into " << t->name << addedNote
      << "\n";
  if (s) return kExitOk;
  cx.messages << "kovasto: the rows are in, but not everything around them is finished (" << s.message()
              << "); the program finishes it on its next open of the table\n";
  return kExitCannotRun;
}

}  // namespace kv::cli
