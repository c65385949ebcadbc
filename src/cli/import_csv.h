// kovasto --import TABLE FILE: the rows of a CSV file added to a table, or matched with its records
// and changing them, all of them or none.
//
// Order of work: the table is opened shared with its index files, as the screens open it
// (waiting, up to --wait, while another station holds it for exclusive use), and so are the
// tables it refers to; one transaction over the table and, with --add-codes, its code tables
// begins (waiting while another station changes them), inside which the codes on file are read.
// Then the file is read twice, row by row, never held whole: the first reading checks every row
// (import_rows.h) and matches it with the records on file (import_match.h), keeping nothing of a
// row but what becomes of it (added, the record it updates, or left out); only a file without any
// problem is read again and written, the codes --add-codes adds and the rows together, in place,
// all or nothing, under a kill at any moment or a full disk, so "nothing was imported" holds for
// every table. Other stations go on browsing meanwhile and see the changes at the commit. A file
// that changes between the two readings is refused at the end of the second, before the commit.
//
// Matching: with --key, a row whose key fields hold a record's values (letter case aside) updates
// that record (unchanged when it holds the row's values already), the others are added; a key
// that is given twice in the file, or that more than one record holds, is a problem. Without
// --key, a row that holds the same values as a record on file in every column is told about and
// added, or with --skip-duplicates left out.
//
// --dry-run does all of the first reading with the tables open read-only and no transaction, and
// tells what the import would do: no file is written. "-" as FILE is standard input, copied once
// into a private file without a name so that it can be read twice.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_context.h"

namespace kv::cli {

struct ImportOptions {
  bool addCodes = false;           // --add-codes
  bool dryRun = false;             // --dry-run
  std::vector<std::string> key;    // --key FIELD[,FIELD]
  bool skipDuplicates = false;     // --skip-duplicates
  char delimiter = ',';            // --delimiter
  std::string encoding = "UTF-8";  // --encoding
};

// The tables an import may add to (the inventory and its lookup tables).
bool importable(const std::string& table);

// --import: messages and problems to cx.messages, the closing line to out. Returns the exit status.
int runImport(CliContext& cx, const std::string& table, const std::string& file, const ImportOptions& options,
              std::ostream& out);
int runImport(CliContext& cx, const std::string& table, const std::string& file, bool addCodes, std::ostream& out);

}  // namespace kv::cli
