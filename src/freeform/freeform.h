// The free-form report generator ("Free Form Report Generator" in Utilities): the list of the
// tables it reports on, the stored reports of each, the columns of a report with their limits
// and totals, and the run of a report when its column list is left.
#pragma once

#include <string>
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
// The list of columns of a report, then the offer to run it; key: program id + identity. 1.
int ZFREE2(GeneratorSession& session, std::string_view key);

}  // namespace kv::freeform
