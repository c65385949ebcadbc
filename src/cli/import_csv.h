// kovasto --import TABLE FILE [--add-codes]: the rows of a CSV file added to a table, all of them
// or none.
//
// Order of work: the file is read and checked as CSV; the table is opened shared with its index
// files, as the screens open it (waiting, up to --wait, while another station holds it for
// exclusive use), and so are the tables it refers to; one transaction over the table and, with
// --add-codes, its code tables begins (waiting while another station changes them), inside which
// the codes on file are read and every row is checked (import_rows.h); only a file without any
// problem is written: the codes --add-codes adds and the rows together, in place, all or nothing,
// under a kill at any moment or a full disk (table_append.h), so "nothing was imported" holds for
// every table. Other stations go on browsing meanwhile and see the new rows at the commit.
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
