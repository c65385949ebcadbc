// KOVAC and the structure description records it writes. A table's wanted structure goes
// through the station's work table TEMP (one record per field) and the table is created from it
// or upgraded to it, so a description can be inspected on disk while the creation runs.
#include <string>

#include "screen/draw.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/reorganise.h"
#include "store/store_runtime.h"
#include "store/upgrade.h"
#include "store/work_files.h"

namespace kv::store {

using table::Status;
using table::WorkArea;
using values::Value;

namespace {

// Closes all tables (the creation holds nothing open between its steps).
void closeAll() { closeAllTables(); }

// Creates TEMP afresh with one record per field of the table.
void describe(const TableDef& t) {
  closeAll();
  const std::string temp = workFile(0);
  if (!createTable(temp, structureFields())) return;
  if (!ZOFE(temp)) return;
  appendDescription(t.fields);
  closeAll();
}

bool tableExists(const std::string& name) { return dataFileExists(name + ".dbf"); }

void createOrUpgrade(const TableDef& t) {
  closeAll();
  if (!tableExists(t.name)) {
    table::FieldList fields;
    if (readDescription(workFile(0), &fields)) createTable(t.name, fields);
  } else {
    ZUPSTRUC(t.name, workFile(0));
  }
  closeAll();
}

// Marks deleted every record of this program in the table open in the current area.
void deleteOwnRecords() {
  WorkArea* a = currentArea();
  if (!a) return;
  std::uint32_t count = 0;
  if (Status s = a->recordCount(&count); !s) return (void)reportFailure(s);
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (Status s = a->goTo(r); !s) return (void)reportFailure(s);
    if (a->deleted()) continue;
    Value program = a->value("program");
    if (program.isText() && program.text() == kProgram)
      if (Status s = a->markDeleted(); !s) return (void)reportFailure(s);
  }
}

bool openExclusive(const std::string& name) {
  closeAll();
  return ZOFE(name);
}

void appendValues(const FieldValues& values) {
  if (!ZAPPEND()) return;
  WorkArea* a = currentArea();
  for (const auto& [field, value] : values)
    if (Status s = a->put(field, value); !s) return (void)reportFailure(s);
  if (Status s = a->write(); !s) reportFailure(s);
  (void)a->unlockRecord();
}

}  // namespace

bool createTable(std::string_view name, const table::FieldList& fields) {
  const std::string base = table::Engine::baseOf(tablePath(name));
  auto& fs = engine().fileSystem();
  Status s = engine().create(base, fields);
  if (!s) {
    // A disk that filled up half-way keeps no half-made table.
    if (s.code() == Status::Code::IoError)
      for (const char* ext : {".dbf", ".dbt"}) (void)fs.remove(base + ext);
    return reportFailure(s);
  }
  bool memo = false;
  for (const auto& f : fields) memo = memo || f.type == 'M';
  // A memo file left by an earlier table of that name would pass for this one's.
  if (!memo) (void)fs.remove(base + ".dbt");
  return true;
}

bool readDescription(std::string_view description, table::FieldList* out) {
  out->clear();
  OwnerScope scope("ZREADDESC");
  (void)ZOF(description);
  WorkArea* a = area(table::Engine::aliasOf(tablePath(description)));
  if (!a) return false;
  if (Status s = a->setOrder(0); !s) return reportFailure(s);
  std::uint32_t count = 0;
  Status s = a->recordCount(&count);
  if (!s) return reportFailure(s);
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (s = a->goTo(r); !s) return reportFailure(s);
    if (a->deleted()) continue;
    table::FieldDef f;
    f.name = screen::trimRight(a->value("FIELD_NAME").isText() ? a->value("FIELD_NAME").text() : "");
    std::string type = a->value("FIELD_TYPE").isText() ? a->value("FIELD_TYPE").text() : "C";
    f.type = type.empty() ? 'C' : type[0];
    f.width = static_cast<int>(a->value("FIELD_LEN").number());
    f.decimals = static_cast<int>(a->value("FIELD_DEC").number());
    out->push_back(f);
  }
  return true;
}

void ZAPPENDF(std::string_view name, std::string_view type, int width, const Value& decimals) {
  if (!ZAPPEND()) return;
  WorkArea* a = currentArea();
  (void)a->put("FIELD_NAME", Value(name));
  (void)a->put("FIELD_TYPE", Value(type));
  (void)a->put("FIELD_LEN", Value(width));
  if (decimals.isNumber()) (void)a->put("FIELD_DEC", decimals);
  if (Status s = a->write(); !s) reportFailure(s);
  (void)a->unlockRecord();
}

void appendDescription(const table::FieldList& fields) {
  for (const auto& f : fields) ZAPPENDF(f.name, std::string(1, f.type), f.width, Value(f.decimals));
}

void ZRWRITE(std::string_view program, std::string_view filename, std::string_view fieldName,
             std::string_view fieldType, int fieldLen, int fieldDec, std::string_view phrase, std::string_view title,
             std::string_view fieldmask, std::string_view fieldexp, int phrasel) {
  appendValues({{"program", Value(program)},
                {"filename", Value(filename)},
                {"field_name", Value(fieldName)},
                {"field_type", Value(fieldType)},
                {"field_len", Value(fieldLen)},
                {"field_dec", Value(fieldDec)},
                {"phrase", Value(phrase)},
                {"title", Value(title)},
                {"fieldmask", Value(fieldmask)},
                {"fieldexp", Value(fieldexp)},
                {"phrasel", Value(phrasel)}});
}

int KOVAC() {
  WorkFileUse workFiles;
  OwnerScope scope("KOVAC");
  showMessage("Setting Up Report Generator");
  closeAll();

  // The report generator's description of this program: its old rows go, the rows of today
  // come in; rows of other programs stay.
  const TableDef& filelist = *findTable("filelist");
  describe(filelist);
  createOrUpgrade(filelist);
  if (openExclusive("filelist")) {
    deleteOwnRecords();
    for (const FileListRow& row : fileListRows())
      appendValues({{"program", Value(kProgram)},
                    {"title", Value(row.title)},
                    {"filename", Value(row.filename)},
                    {"findex1", Value(row.findex1)},
                    {"findex2", Value(row.findex2)},
                    {"findex3", Value(row.findex3)}});
  }

  const TableDef& filespec = *findTable("filespec");
  describe(filespec);
  createOrUpgrade(filespec);
  if (openExclusive("filespec")) {
    deleteOwnRecords();
    for (const FileSpecRow& row : fileSpecRows()) {
      const TableDef* t = findTable(row.filename);
      const table::FieldDef& f = t->fields[static_cast<std::size_t>(table::findField(t->fields, row.fieldName))];
      ZRWRITE(kProgram, row.filename, row.fieldName, std::string(1, f.type), f.width, f.decimals, row.phrase, row.title,
              row.fieldmask, "_FIELD->" + row.fieldName, row.phrasel);
    }
  }

  describe(*findTable("apireps"));
  createOrUpgrade(*findTable("apireps"));
  describe(*findTable("repspec"));
  createOrUpgrade(*findTable("repspec"));
  // Stored report definitions of this program do not survive file creation.
  if (openExclusive("repspec")) deleteOwnRecords();
  if (openExclusive("apireps")) deleteOwnRecords();

  const TableDef& prnlist = *findTable("prnlist");
  describe(prnlist);
  if (!tableExists("prnlist")) {
    closeAll();
    if (createTable("prnlist", prnlist.fields) && openExclusive("prnlist"))
      for (const FieldValues& printer : defaultPrinters()) appendValues(printer);
  }
  closeAll();
  ZUPSTRUC("prnlist", workFile(0));

  for (const char* name : {"system", "softwre", "hardwre", "vendor", "types", "htype"}) {
    const TableDef& t = *findTable(name);
    describe(t);
    if (!tableExists(t.name)) showMessage("Creating Database " + t.name);
    createOrUpgrade(t);
  }

  const TableDef& options = *findTable("options");
  describe(options);
  if (!tableExists("options")) {
    showMessage("Creating Database options");
    closeAll();
    if (createTable("options", options.fields) && openExclusive("options")) appendValues({});
  } else {
    createOrUpgrade(options);
  }
  closeAll();

  FSORT();
  closeAll();
  return 1;
}

}  // namespace kv::store
