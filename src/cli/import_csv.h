// kovasto --import TABLE FILE [--add-codes]: the rows of a CSV file added to a table, all of them
// or none.
//
// Order of work: the file is read and checked as CSV; the table is opened for exclusive use
// (waiting, as the screens' Reorganize does, while other stations have it open) and the tables it
// refers to are read; every row is checked (import_rows.h); only a file without any problem is
// written: the codes --add-codes adds and the rows together, all or nothing, under a kill at any
// moment or a full disk (table_append.h), so "nothing was imported" holds for every table.
#pragma once

#include <ostream>
#include <string>

#include "cli/cli_context.h"

namespace kv::cli {

// The tables an import may add to (the inventory and its lookup tables).
bool importable(const std::string& table);

// --import: messages and problems to cx.messages, the closing line to out. Returns the exit status.
int runImport(CliContext& cx, const std::string& table, const std::string& file, bool addCodes, std::ostream& out);

}  // namespace kv::cli
