// Crash-safe replacement of a table (its .dbf and .dbt) by another, complete table.
//
// Why a journal: the .dbf and the .dbt are two files, and the .dbf's memo references are block
// numbers inside its own .dbt. Each rename alone is atomic, but no order of two renames is: a
// crash between them pairs a new .dbf with the old .dbt (or the reverse), whose memo references
// point at the wrong texts. So the replacement is written down first:
//
//   1. The source table is complete: both files synced; this station holds its open lock
//      exclusively (so nobody else opens the files while they change names).
//   2. The plan goes into "<target>.kvj" (written as "<target>.kvj.tmp", synced, then renamed,
//      which syncs the folder): rename source .dbt over target .dbt (or remove the target .dbt
//      when the new table has no memo), then rename source .dbf over target .dbf.
//   3. The steps are carried out (each rename syncs the folder), then the journal is removed.
//
// Crash before the journal exists: the old table is untouched (the source files are just
// leftovers). Crash after it: finishInterruptedReplace(), which every open of the target runs
// first, carries out the steps that are left (a rename whose source is gone has happened
// already), so the next open always sees the new table, complete. A journal whose source .dbf
// is held exclusively by a live station means the replacement is still running: Busy.
//
// The open lock through a rename: the station keeps the source .dbf open (with its exclusive
// open lock) across the renames; that open then is the target table, so another station that
// opens the target path meanwhile finds it locked and waits, instead of slipping in between.
#pragma once

#include <memory>
#include <string>

#include "platform/file.h"
#include "table/dbf_file.h"
#include "table/memo_file.h"
#include "table/status.h"

namespace kv::table {

// Replaces table targetBase by table sourceBase (paths without extension, same folder). On
// success the source names are gone and, when dbf/memo are given, they receive the open files
// of the new table under the target names (the dbf holding its open lock exclusively; memo null
// without a memo file). On failure before the journal was written, both tables are as before;
// a failure after it is finished by the next finishInterruptedReplace().
Status replaceTableFiles(platform::FileSystem& fs, const std::string& targetBase,
                         const std::string& sourceBase, std::unique_ptr<DbfFile>* dbf = nullptr,
                         std::unique_ptr<MemoFile>* memo = nullptr);

// Completes a replacement of targetBase that a crash cut off; ok when there is none.
Status finishInterruptedReplace(platform::FileSystem& fs, const std::string& targetBase);

}  // namespace kv::table
