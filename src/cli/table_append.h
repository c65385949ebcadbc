// Appending many records to a table, or to several tables together, all at once or not at all,
// even when the process is killed or the disk fills on the way, while other stations go on using
// the tables.
//
// The records go in place, inside one transaction of the engine over the tables (the rollback
// journal of rollback_journal.cpp; Engine::beginTransaction, the last table leading): each table's
// files keep their inode, owner, group and mode, the open index files are updated as each record
// goes in, and nothing is copied. Other stations see the new records when the transaction
// commits, all of them at once; a kill or a full disk before that leaves none of them (the next
// open of the table rolls the journal back).
//
// The caller opened each table shared, with its index files, and began the transaction over the
// areas in this order.
#pragma once

#include <vector>

#include "cli/import_rows.h"
#include "table/engine.h"
#include "table/work_area.h"

namespace kv::cli {

// What goes into one table.
struct TableAppend {
  table::WorkArea* area;
  std::vector<NewRecord> records;
};

// Appends the records to their tables and commits the transaction. On failure the transaction is
// rolled back and the tables hold none of the records, unless the commit had been made (then all
// of them are in); *appended tells which.
table::Status appendAllOrNothing(table::Engine& engine, const std::vector<TableAppend>& tables, bool* appended);

}  // namespace kv::cli
