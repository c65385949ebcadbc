// The JSON Lines form of the commands' output (--format json): one JSON object a line, UTF-8,
// for scripts that would otherwise cut text apart.
//
// A record keeps the types of its fields: a number is a JSON number (an integer when the field
// has no decimals), a date the string "YYYY-MM-DD", a logical true or false, a text or memo its
// text without the padding; a blank number, date or logical (and a number too wide for its field,
// stored as asterisks) is null. The tables hold code page 437; the texts are converted to UTF-8 as
// the CSV export converts them, but with no apostrophe in front (JSON cells are never formulas).
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check_files.h"
#include "table/field.h"
#include "table/status.h"

namespace kv::cli {

// The value of one stored non-memo field; Corrupt (saying why) when a number or date does not
// read as one.
table::Status fieldJson(const table::FieldDef& f, std::string_view stored, nlohmann::ordered_json* out);
// A memo text (code page 437) as JSON holds it.
nlohmann::ordered_json memoJson(std::string_view cp437);

// One object a line.
void appendJsonLine(std::string& out, const nlohmann::ordered_json& object);

// --check's findings, one object a file: {"file", "ok", "problem", "more_problems", "unchecked"};
// quiet leaves out the files that are ok.
void writeFindingsJson(const std::vector<FileFinding>& findings, bool quiet, std::ostream& out);

}  // namespace kv::cli
