// A stored free-form report as the generator keeps it: the file list entry of its table
// (filelist), its header (apireps) and its columns (repspec, in the order they were added), read
// into plain values so that the run works without the generator's tables open. Every record of
// the generator's four tables carries the program id (the AppId settings slot, padded to 8) and only
// this program's records are ever shown or written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "table/work_area.h"

namespace kv::freeform {

// A related table of a file list entry: its name, its index file and the relation expression.
struct RelatedTable {
  std::string table, index, relation;
};

struct FileEntry {
  std::string table;  // "softwre"
  std::string path;   // "" the data folder
  std::string title;  // "Software Records"
  std::string index;  // findex1; "" read without an index
  std::vector<RelatedTable> related;
};

struct ColumnSpec {
  std::string fieldName, type, title, phrase, fieldExp, mask;
  int length = 0, decimals = 0, width = 0;  // field_len, field_dec, phrasel
  std::string lower, upper;                 // the stored limits, trailing blanks removed
  bool total = false;                       // total "Y"
  std::string totalFlag;                    // total as stored ("Y", "N" or blank)
  bool isTotal() const { return total && type == "N"; }
};

struct ReportDefinition {
  std::string table, title, identity, pcno, head1, head2;  // trailing blanks removed
  std::vector<ColumnSpec> columns;
  bool hasTotals() const;
};

// The program id of the generator's records: the AppId settings slot padded (or cut) to 8 characters.
std::string programKey();

FileEntry fileFromRecord(const table::WorkArea& filelist);
ColumnSpec columnFromRecord(const table::WorkArea& repspec);
// The header fields of the current apireps record; no columns.
ReportDefinition headerFromRecord(const table::WorkArea& apireps);

// The columns of a report from an open repspec (its index repspec the controlling order), in
// the order they were added. The area moves.
std::vector<ColumnSpec> readColumns(table::WorkArea& repspec, const std::string& identity);

// A new report identity: today's date as YYYYMMDD and the time as hh:mm:ss, like the creation
// time it records, but never one that a report of this program already has (apireps, or columns
// left in repspec): a clash moves it on by seconds. taken tells whether an identity is in use.
std::string newIdentity(const platform::Clock& clock, const std::function<bool(const std::string&)>& taken);

}  // namespace kv::freeform
