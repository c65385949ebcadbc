// --report and --list-reports: the report generator's stored reports, run and listed without the
// screens, for scripts and nightly jobs.
#pragma once

#include <ostream>

#include "cli/cli_context.h"
#include "cli/cli_options.h"

namespace kv::cli {

// Runs the stored report o.title in totals mode o.totals, to o.outputFile when given, else where
// its printer configuration prints. Says where the output went on out; kExitProblem with the
// reason when the report does not exist or cannot run.
int runStoredReport(CliContext& cx, const CliOptions& o, std::ostream& out);

// Lists this program's stored reports, one per line: title, table and configuration separated
// by tabs, for scripts to cut. kExitCannotRun when the report tables cannot be read.
int listStoredReports(CliContext& cx, std::ostream& out);

}  // namespace kv::cli
