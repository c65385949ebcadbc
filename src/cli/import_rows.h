// The check of an import before anything is written: the CSV's header against the table's
// fields, and every value of every row against its field (width, number and decimals, date,
// logical, code page 437 text) and against what is on file (a system number, a type code, a
// vendor; a new vendor code unique). What passes becomes the table's record bytes; every problem
// is listed by line and field.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/csv_reader.h"
#include "table/field.h"
#include "table/work_area.h"

namespace kv::cli {

// Codes on file, trimmed and in capitals (all codes compare without regard to letter case).
struct OnFile {
  std::set<std::string> systems, softwareTypes, hardwareTypes, vendors;
};

// Codes an import with --add-codes adds to their tables, each once, as first written.
struct NewCodes {
  std::vector<std::string> softwareTypes, hardwareTypes, vendors;
  bool empty() const { return softwareTypes.empty() && hardwareTypes.empty() && vendors.empty(); }
};

// One record to append: its bytes in the table's layout (memo references blank) and the texts of
// its memo fields (field index, code page 437 text).
using NewRecord = table::WorkArea::StoredRecord;

struct ImportPlan {
  std::vector<NewRecord> records;
  NewCodes codes;
  std::vector<std::string> problems;  // "line 4, field dtpurch: ..." in file order
};

// Which lookups a table's rows need: the codes on file to read before planImport.
struct References {
  bool systems = false, softwareTypes = false, hardwareTypes = false, vendors = false;
};
References referencesOf(const std::string& table);

// Plans the import of rows (the first is the header) into table, whose fields are given in file
// order. With addCodes, type codes and vendors that are not on file go into codes instead of
// problems.
ImportPlan planImport(const std::string& table, const table::FieldList& fields, const std::vector<CsvRow>& rows,
                      const OnFile& onFile, bool addCodes);

// A code as lookups compare it: without blanks at either end, in capitals.
std::string codeKey(std::string_view code);

}  // namespace kv::cli
