// Setting up and keeping an inventory folder without the screens:
//   --init --owner NAME  a new inventory, as the first start of the screens makes one: the
//                        configuration file with the owner's name and the standard colours, and
//                        every table and index file made by the file creation the screens run
//   --reindex [TABLE]    the index files of one table, or of every table, built afresh
//   --repair             Reorganize/Sort: every table copied without its deleted records, the
//                        records its header count left out recovered, every index file rebuilt
// All three run the screens' own routines on a runtime nobody sees (freeform/unattended.h).
// What needs a table to itself opens it for exclusive use, so --reindex and --repair wait while
// another station has the table open, up to --wait, and then give up with kExitCannotRun.
#pragma once

#include <ostream>
#include <string>

#include "cli/cli_context.h"

namespace kv::cli {

// A folder that does not exist yet is made; one that already holds an inventory (its
// configuration file or its systems table) is refused.
int runInit(CliContext& cx, const std::string& owner, bool quiet, std::ostream& said);
int runReindex(CliContext& cx, const std::string& table, bool quiet, std::ostream& said);
int runRepair(CliContext& cx, bool quiet, std::ostream& said);

// Whether the folder holds an inventory: any table of the catalogue.
bool holdsInventory(CliContext& cx);

}  // namespace kv::cli
