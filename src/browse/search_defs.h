// What the browser knows about each table: the columns it shows (heading and value of each) and
// the search keys (prompt and picture of each). The key selection is key_select.h's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "table/work_area.h"
#include "values/value.h"

namespace kv::browse {

struct Column {
  std::string heading;  // centred in its width, the odd blank on the right
  // The column's text for the current record of the area, exactly as wide as the heading.
  std::function<std::string(const table::WorkArea&)> value;
};

struct SearchKey {
  std::string prompt;   // "Search for System Number"
  std::string picture;  // "@!", "" or, for a table browsed without an index, the key expression
};

struct SearchDefinition {
  std::vector<Column> columns;
  std::vector<SearchKey> keys;  // in key-number order
};

// SARRAYS: the definition of the table with this alias (any letter case); nullptr for a table
// without one. Clears screen row 23.
const SearchDefinition* SARRAYS(std::string_view alias);

}  // namespace kv::browse
