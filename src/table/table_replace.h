// Crash-safe replacement of a table (its .dbf and .dbt) by another, complete table, and of
// several tables together as one change.
//
// Why a journal: the .dbf and the .dbt are two files, and the .dbf's memo references are block
// numbers inside its own .dbt. Each rename alone is atomic, but no order of two renames is: a
// crash between them pairs a new .dbf with the old .dbt (or the reverse), whose memo references
// point at the wrong texts. So the replacement is written down first:
//
//   1. The source table is complete: both files synced; this station holds its open lock
//      exclusively (so nobody else opens the files while they change names). A source that is not
//      named as a work copy of the target ("<target>.<word>", as "<target>.new") is first renamed
//      to "<target>.rpl", so that the plan names only the target's own files.
//   2. The plan goes into "<target>.kvj" (written as "<target>.kvj.tmp", synced, then renamed,
//      which syncs the folder): rename source .dbt over target .dbt (or remove the target .dbt
//      when the new table has no memo), then rename source .dbf over target .dbf. Each new file
//      first takes the owner, group and mode of the file it replaces.
//   3. The steps are carried out (each rename syncs the folder), then the journal is removed.
//
// Crash before the journal exists: the old table is untouched (the source files are just
// leftovers; a "<target>.rpl" copy is removed by the target's next open). Crash after it:
// finishInterruptedReplace(), which every open of the target runs first, carries out the steps
// that are left (a rename whose source is gone has happened already), so the next open always
// sees the new table, complete. A journal whose source .dbf is held exclusively by a live station
// means the replacement is still running: Busy.
//
// What a journal may name: it is a file in the data folder, so anybody who can write there can
// write one, and a plain read of the table (an export run by a nightly job as root) carries it
// out. A journal is therefore carried out only when every name in it is the target's own .dbf or
// .dbt or a work copy of them ("<target>.<word>.dbf/.dbt"), a plain name in the table's folder;
// a journal naming anything else ("../", a folder, another table's file) is refused with a
// message naming it, before anything is renamed or removed.
//
// Several tables as one change (replaceTablesTogether): a group commit over the per-table
// journals. The last table leads. Each other table (a follower) gets its own journal first,
// naming only its own files plus the leader's table name ("L" line); then the leader's journal,
// listing its followers ("F" lines), is written: that rename is the commit point. Then each
// follower's steps are carried out and its journal removed, and last the leader's steps and its
// journal. So a follower's journal without the leader's journal means the group was never
// decided: its next open rolls it back (removes the copies and the journal) unless a live
// station holds the copy (Busy). A follower's journal beside the leader's means decided: the
// whole group is finished from the leader's journal, followers first; the leader's journal goes
// only after every follower's, so no follower is ever left without its decision.
//
// The open lock through a rename: the station keeps the source .dbf open (with its exclusive
// open lock) across the renames; that open then is the target table, so another station that
// opens the target path meanwhile finds it locked and waits, instead of slipping in between.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
Status replaceTableFiles(platform::FileSystem& fs, const std::string& targetBase, const std::string& sourceBase,
                         std::unique_ptr<DbfFile>* dbf = nullptr, std::unique_ptr<MemoFile>* memo = nullptr);

// One table of replaceTablesTogether: target and source bases in, the new table's open files out.
struct Replacement {
  std::string target, source;
  std::unique_ptr<DbfFile> dbf;
  std::unique_ptr<MemoFile> memo;
};

// Replaces every target by its source (all in one folder) as one change: after a failure or a
// crash at any moment, the next open of any of them finds either every table new or every table
// old. The last one leads (see above). On failure, whether the change was decided is told by
// replacementDecided() of the leader.
Status replaceTablesTogether(platform::FileSystem& fs, std::vector<Replacement>* parts);

// Whether a replacement of targetBase is decided but not finished (its journal is there).
bool replacementDecided(platform::FileSystem& fs, const std::string& targetBase);

// Completes (or, for an undecided follower of a group, rolls back) a replacement of targetBase
// that a crash cut off; ok when there is none.
Status finishInterruptedReplace(platform::FileSystem& fs, const std::string& targetBase);

}  // namespace kv::table
