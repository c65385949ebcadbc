// The data model as data: every table of the system with its fields (name, type, width,
// decimals, in file order) and its index files with their key expressions, the report
// generator's description rows of this program's tables and fields, and the seed records of a
// new printer table. Creation, upgrade, reorganisation and the file access layer all read from
// here, so a table, field or index is named in one place only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/field.h"
#include "table/work_area.h"
#include "values/value.h"

namespace kv::store {

// The owning program's abbreviation as the report generator's tables store it (8 characters).
inline constexpr std::string_view kProgram = "KOVA    ";

struct IndexDef {
  std::string file;        // index file name without extension, e.g. "system01"
  std::string expression;  // key expression text, e.g. "UPPER(sys_no)"
};

struct TableDef {
  std::string name;               // file name without extension, lower case
  table::FieldList fields;        // in file order
  std::vector<IndexDef> indexes;  // built by the reorganisation, in this order
};

// Every data table in the order file creation handles them (report generator tables first).
const std::vector<TableDef>& catalogue();
// The table of that name (any letter case), or nullptr.
const TableDef* findTable(std::string_view name);
// The definition of an index file of any table (any letter case), or nullptr.
const IndexDef* findIndex(std::string_view file);
// Index definitions (with their expressions) for the named index files; an unknown name gets no
// expression, so it is opened as it is on disk.
std::vector<table::IndexSpec> indexSpecs(const std::vector<std::string>& files);

// The main tables the reorganisation handles, in its order (system ... options), each with
// the index files it builds for them.
struct ReorganisedTable {
  std::string name;
  std::vector<IndexDef> indexes;
};
const std::vector<ReorganisedTable>& reorganisedTables();

// The report generator's list sort: table, index file, key expression, title in the message.
struct ListSortRow {
  std::string table, index, expression, title;
};
const std::vector<ListSortRow>& listSortRows();

// One filelist record of this program.
struct FileListRow {
  std::string title, filename, findex1, findex2, findex3;
};
const std::vector<FileListRow>& fileListRows();

// One filespec record of this program (type, width and decimals come from the table's field).
struct FileSpecRow {
  std::string filename, fieldName, title, phrase, fieldmask;
  int phrasel = 0;
};
const std::vector<FileSpecRow>& fileSpecRows();

// The four printer configurations a new printer table receives, as field name / value pairs.
using FieldValues = std::vector<std::pair<std::string, values::Value>>;
const std::vector<FieldValues>& defaultPrinters();

// The fields of a structure description table.
const table::FieldList& structureFields();

}  // namespace kv::store
