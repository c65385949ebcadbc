// kovasto --backup FOLDER: every table of the inventory with its memo and index files (and the
// configuration file) copied into a new folder, as one consistent copy taken while the stations
// go on working.
//
// Consistency. Every change a station makes to a table (a record written, an append, a
// transaction over several tables) runs under that table's change lock (DbfFile::
// kTransactionLockByte): shared by a single change, exclusive by a transaction. The backup first
// opens every table shared, as a screen does (so nothing may take a table for exclusive use and
// replace it meanwhile; browsing and reading stations go on), then takes the change lock of every
// table exclusively, all of them together or none (a lock held elsewhere lets all go again and
// the backup retries, up to --wait, so two backups or a backup and a transaction never hold each
// other up for ever). While it holds them no change is half-way in any table and none begins:
// a station that saves a record waits with its waiting message, and goes on after the copy.
// An unfinished change a killed station left (its rollback journal beside the table) is rolled
// back first, as the next open by any station would, so that the copy holds no half change.
// The change lock needs the table opened for writing, so the user who backs up may write the
// folder, as every station may.
//
// An index file is copied as it is; one that a station had open while it was copied carries the
// mark of an open that has not yet synced (a writer's working state), which a copy opened alone
// would take for a crash's, so such a copy is built afresh from the copied table.
//
// Safety. The files are written into a new folder beside FOLDER under a name of its own, each
// synced, and that folder is renamed to FOLDER at the end: FOLDER appears whole or not at all. A
// FOLDER that exists must be empty (an earlier backup is never written over); a failure removes
// the folder it was writing.
#pragma once

#include <ostream>
#include <string>

#include "cli/cli_context.h"

namespace kv::cli {

int runBackup(CliContext& cx, const std::string& folder, bool quiet, std::ostream& said);

}  // namespace kv::cli
