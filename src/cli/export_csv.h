// kovasto --export TABLE [--output FILE]: the live records of a table as CSV (RFC 4180, UTF-8,
// CR LF line ends, a header row of the field names), in record order, memo texts included.
//
// The table is read under a shared open, as a screen reads it. A file named with --output is
// written beside itself under a temporary name, synced, and renamed into place, so a reader of
// that file never sees half an export and a failed export leaves the old file as it was.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/cli_context.h"
#include "store/catalogue.h"
#include "table/status.h"

namespace kv::cli {

// The CSV of one table, handed to sink in pieces of about a megabyte.
table::Status exportTable(CliContext& cx, const store::TableDef& t,
                          const std::function<table::Status(std::string_view)>& sink);

// --export: to outputFile, or to out when outputFile is empty. Returns the exit status.
int runExport(CliContext& cx, const std::string& table, const std::string& outputFile, std::ostream& out);

// The catalogue table of that name (any letter case), or nullptr with a message listing the
// tables printed on cx.messages.
const store::TableDef* tableByName(CliContext& cx, const std::string& name);

}  // namespace kv::cli
