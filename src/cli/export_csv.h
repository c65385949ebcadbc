// kovasto --export TABLE [--output FILE]: the live records of a table as CSV (RFC 4180, UTF-8,
// CR LF line ends, a header row of the field names), in record order, memo texts included. With
// --bom the CSV begins with a UTF-8 byte-order mark, for spreadsheets that take a file without
// one as their own code page; with --format json each record is one JSON object a line instead,
// keyed by the field names (json_output.h).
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
#include "cli/cli_options.h"
#include "store/catalogue.h"
#include "table/status.h"

namespace kv::cli {

// How the records are written.
struct ExportForm {
  Format format = Format::Text;  // Text: CSV
  bool bom = false;              // CSV only
};

// The CSV (or JSON Lines) of one table, handed to sink in pieces of about a megabyte.
table::Status exportTable(CliContext& cx, const store::TableDef& t,
                          const std::function<table::Status(std::string_view)>& sink, ExportForm form = {});

// --export: to outputFile, or to out when outputFile is empty or "-". Returns the exit status.
int runExport(CliContext& cx, const std::string& table, const std::string& outputFile, std::ostream& out,
              ExportForm form = {});

// The catalogue table of that name (any letter case), or nullptr with a message listing the
// tables printed on cx.messages.
const store::TableDef* tableByName(CliContext& cx, const std::string& name);

}  // namespace kv::cli
