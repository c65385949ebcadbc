// The tables a fixed report reads, opened for the length of the report and closed on every way
// out, with the temporary index files that put them in the report's order.
//
// The temporary indexes are named after this station (its work-file names TEMP1 to TEMP3 with
// the index extension), so that two stations printing in the same data folder at the same time
// never build into or read from each other's file; each is removed when the report ends. Their
// keys are the fields themselves, not in capitals: the lists order upper and lower case apart,
// and ties keep record order (index entries are ordered by key, then record number), so the
// index is the sort and no sorted copy of the table is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/file_access.h"
#include "table/work_area.h"

namespace kv::reports {

class ReportTables {
 public:
  explicit ReportTables(std::string procedure);
  ~ReportTables();  // closes what it opened, then removes the temporary index files
  ReportTables(const ReportTables&) = delete;
  ReportTables& operator=(const ReportTables&) = delete;

  // Opens a table in the sharing mode in force; nullptr when it cannot be opened (the file
  // layer has told the user which file and why).
  table::WorkArea* open(std::string_view table);
  // Opens a table and orders it by key (an expression over its fields) in the station's
  // temporary index number n (1 to 3), standing on its first record; nullptr, after a message
  // naming the table, when it cannot be opened or indexed.
  table::WorkArea* openOrdered(std::string_view table, std::string_view key, int n);

 private:
  store::OwnerScope scope_;
  std::vector<std::string> temporary_;  // index files to remove, with extension
};

}  // namespace kv::reports
