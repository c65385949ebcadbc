// Reading a CSV file (RFC 4180) through libcsv, strictly: a quote inside an unquoted field, a
// character after a closing quote, or a quoted field that is never closed is an error naming its
// line. Fields keep their blanks (no trimming: a blank may belong to the text). Each row carries
// the line it starts on, so that every later problem can be named by line; a field with line
// breaks inside its quotes makes the lines after it count on. Empty lines, and lines of nothing
// but commas (spreadsheets write those below the data), are left out. A UTF-8 byte order mark at
// the start is removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::cli {

struct CsvRow {
  long line = 0;  // 1-based line of the file the row starts on
  std::vector<std::string> fields;
};

// Parses text; false with *error ("line 7: ...") when it is not well-formed CSV.
bool parseCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* error);

}  // namespace kv::cli
