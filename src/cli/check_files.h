// kovasto --check: every table of the catalogue, its memo file and its index files, checked
// read-only under a shared open (the lock a screen takes on a network), changing nothing.
//
// Each check is one small function of check_files.cpp, so that each can later be pointed at the
// table engine's own verification of the same thing:
//   journal        no unfinished replacement journal ("<table>.kvj") is waiting
//   header         the table header agrees with the file size (the engine's open checks this)
//   fields         every field of every record reads by its type (N, D, L, the deletion mark)
//   memo           every memo reference is a block inside the memo file and its text is ended
//   index          every index file opens, holds the catalogue's key expression and key width,
//                  and equals a fresh build from its table: the same (key, record) entries in order
//   leftovers      no copy that a run which stopped left beside the table or its index files
//                  ("<table>.new.dbf", "<index>.kvx.new" ...: table/leftovers.h) is lying there
// Every file is opened read-only; a folder, device or pipe where a file should be is a problem of
// that file, found before anything opens it, and the check goes on with the others.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_options.h"

namespace kv::cli {

// One line of the report: a file and what is wrong with it ("" when it is ok).
struct FileFinding {
  std::string file;        // name in the data folder, e.g. "softwre0.kvx"
  std::string problem;     // the first problem found, with its place; "" when ok
  long moreProblems = 0;   // how many more were found in the same file
  bool unchecked = false;  // could not be checked (locked, unreadable): problem says why
};

// Checks every file; the findings in catalogue order.
std::vector<FileFinding> checkFiles(CliContext& cx);

// --check: prints one line per file and a summary line to out (or one JSON object per file);
// kExitOk when all is well, kExitProblem when something is wrong, kExitCannotRun when the check
// could not run. quiet leaves out the files that are ok, and the summary when all are.
int runCheck(CliContext& cx, std::ostream& out, Format format = Format::Text, bool quiet = false);

}  // namespace kv::cli
