// Appending many records to a table all at once or not at all, even when the process is killed
// or the disk fills on the way.
//
// The new table is built beside the old one: the table and memo files are copied byte for byte
// to "<table>.imp.dbf/.dbt" (so record numbers, deleted records and memo blocks stay as they
// are), the new records are appended to the copy and the copy is synced. Only then is anything of
// the real table touched:
//   1. its index files are removed: from now on every open rebuilds them from whichever table it
//      finds, the old one or the new one, so they can never disagree with it;
//   2. the copy is moved over the table by the engine's journalled replacement (a crash before
//      its journal leaves the old table, one after it is finished by the next open);
//   3. the index files are built afresh from the new table (each beside its name and renamed into
//      place, so a build cut off leaves no half file under the real name).
// A failure before the index files are removed removes the copy and leaves the table as it was.
//
// The caller holds the table open exclusively (no other station has it open) with no index open.
#pragma once

#include <vector>

#include "cli/import_rows.h"
#include "table/engine.h"
#include "table/work_area.h"

namespace kv::cli {

// Appends the records to the table of area (exclusive, no indexes open) and then opens the given
// indexes on it, built afresh. On failure the table holds none of the records, unless the failure
// came in the index build at the end (then all of them are in and the next open builds the
// indexes); *appended tells which.
table::Status appendAllOrNothing(table::Engine& engine, table::WorkArea& area, const std::vector<NewRecord>& records,
                                 const std::vector<table::IndexSpec>& indexes, bool* appended);

}  // namespace kv::cli
