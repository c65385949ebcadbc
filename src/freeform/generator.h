// The free-form report generator ("Free Form Report Generator" in Utilities): the list of the
// tables it reports on and the stored reports of each. The columns of a report are columns.h's;
// the run of a report when its column list is left is report_run.h's.
#pragma once

#include <string_view>

#include "freeform/definition.h"

namespace kv::freeform {

// What one use of the generator keeps: whether a report or a column was deleted, which makes
// the generator's tables be packed and re-indexed when it ends.
struct GeneratorSession {
  bool deleted = false;
  FileEntry file;  // the table chosen in the list of files
};

// The menu action: the list of files, then the clean-up when something was deleted.
void ZFREE();
// The list of reports of a table; key: program id (8 characters) + table name. 1.
int ZFREE1(GeneratorSession& session, std::string_view key);

}  // namespace kv::freeform
