// Running a stored free-form report: the records of its table read in the chosen order within
// the range the key column's limits give, those meeting every column limit printed under page
// headings with subtotals and grand totals of the total columns, through the report's printer
// configuration to a printer, a queue, an output file (PDF, text or CSV) or the screen, where
// a configuration with its browse flag shows the whole report in the text viewer.
//
// The run asks nothing itself: the screens ask their questions first (report_questions.cpp) and
// the command line passes its choices, so both print the same report the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "freeform/definition.h"
#include "freeform/layout.h"

namespace kv::freeform {

struct RunOptions {
  TotalsMode mode = TotalsMode::Detail;  // Detail whatever is asked when no column has a total
  // The index file to read the table in; "" the file list entry's first one.
  std::string indexFile;
  // Writes to this file (".csv", ".pdf", anything else text) instead of where the configuration
  // sends reports.
  std::optional<std::string> outputFile;
  // A key pressed during the run asks "Abort Report?", a screen report waits for a key per page.
  bool interactive = true;
  // How many jobs make a printed report's rows at once (report_rows.h): 0 as many as the machine
  // runs, 1 one by one on the walk's record.
  std::size_t jobs = 0;
};

struct [[nodiscard]] RunResult {
  bool printed = false;
  std::string message;  // why it did not run, or where the output went
  long records = 0;     // detail records selected
};

// Runs the report over the table of entry (opened, with its related tables, for the run only).
// A configuration that is not on file or leaves no room for a record on a page is refused with
// a message naming it (shown in a message box when interactive).
RunResult runReport(const ReportDefinition& report, const FileEntry& entry, const RunOptions& options);

// The key expression of an index key: its first component reduced to the field it orders by
// ("UPPER(sys_no)+UPPER(prodname)" gives "UPPER(sys_no)"), "" when it cannot be reduced.
std::string keyExpression(const std::string& indexKey);

// The index of the column whose field name occurs in the key expression, -1 when none does.
int keyColumn(const ReportDefinition& report, const std::string& keyExpr);

}  // namespace kv::freeform
