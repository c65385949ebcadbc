// Appending many records to a table, or to several tables together, all at once or not at all,
// even when the process is killed or the disk fills on the way.
//
// The new table is built beside the old one: the table and memo files are copied byte for byte
// to "<table>.imp.dbf/.dbt" (so record numbers, deleted records and memo blocks stay as they
// are), the new records are appended to the copy and the copy is synced. Only then is anything of
// the real table touched:
//   1. its index files are removed: from now on every open rebuilds them from whichever table it
//      finds, the old one or the new one, so they can never disagree with it;
//   2. the copy is moved over the table by the engine's journalled replacement (a crash before
//      its journal leaves the old table, one after it is finished by the next open); several
//      tables are replaced as one group (table_replace.h), so a crash leaves all or none of them
//      new;
//   3. the index files are built afresh from the new table (each beside its name and renamed into
//      place, so a build cut off leaves no half file under the real name).
// A failure before the replacement is decided removes the copies and leaves the tables as they
// were (their index files are built afresh by the next open). The new files take the owner, group
// and mode of the files they replace; the index files, built afresh, those of their table.
//
// The caller holds each table open exclusively (no other station has it open) with no index open.
#pragma once

#include <vector>

#include "cli/import_rows.h"
#include "table/engine.h"
#include "table/work_area.h"

namespace kv::cli {

// What goes into one table: its records, and the indexes opened on it afterwards, built afresh.
struct TableAppend {
  table::WorkArea* area;
  std::vector<NewRecord> records;
  std::vector<table::IndexSpec> indexes;
};

// Appends the records to their tables (each exclusive, no indexes open) as one change; the last
// table leads the group. On failure the tables hold none of the records, unless the change had
// been decided (then all of them are in, or are put in by the next open of any of the tables);
// *appended tells which.
table::Status appendAllOrNothing(table::Engine& engine, const std::vector<TableAppend>& tables, bool* appended);

}  // namespace kv::cli
