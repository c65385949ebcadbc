// kovasto --describe TABLE: a table's fields (name, type, width, decimals) as its file holds them,
// in file order, and the index files the program keeps for it with their key expressions: for a
// script that builds an import, or a person who wants the widths at hand.
//
// The fields come from the table file's own header, read under a shared open as a screen reads
// it (a table an older version made, before the screens upgraded it, is shown as it is); the
// index files from the catalogue, each with whether it is there.
#pragma once

#include <ostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_options.h"

namespace kv::cli {

// Text: one line per field and per index file. JSON: one object,
// {"table", "fields": [{"name", "type", "width", "decimals"}...], "indexes": [{"file", "key", "present"}...]}.
int runDescribe(CliContext& cx, const std::string& table, Format format, std::ostream& out);

}  // namespace kv::cli
