// --report and --list-reports: the report generator's stored reports, run and listed without the
// screens, for scripts and nightly jobs.
#pragma once

#include <ostream>

#include "cli/cli_context.h"
#include "cli/cli_options.h"

namespace kv::cli {

// Runs the stored report o.title in totals mode o.totals, to o.outputFile when given, else where
// its printer configuration prints. Says where the output went on said (unless o.quiet);
// kExitCannotRun with the reason when the report does not exist or cannot run. An output file
// "-" is standard output: the report is written as plain text into a private temporary folder
// and then copied to data, so that a failed run leaves nothing half-written there.
int runStoredReport(CliContext& cx, const CliOptions& o, std::ostream& data, std::ostream& said);

// Lists this program's stored reports, one per line: title, table and configuration separated
// by tabs, for scripts to cut (JSON: {"title", "table", "configuration"} a line).
// kExitCannotRun when the report tables cannot be read.
int listStoredReports(CliContext& cx, std::ostream& out, Format format = Format::Text);

}  // namespace kv::cli
