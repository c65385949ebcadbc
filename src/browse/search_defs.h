// What the browser knows about each table: the columns it shows (heading and value of each),
// the search keys (prompt and picture of each), the key selection of the inventory tables and
// the first component of a compound index key.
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

// FUNCTION10: key selection for the current table. keyNumber 0 determines the key of the active
// index without asking; otherwise the "Select Key" list is shown. For system, softwre and hardwre
// the key number is set, the matching index file opened and searchValue emptied; other tables are
// left alone. Does nothing while key selection (ZKEYON) is off.
void FUNCTION10(std::string_view helpText, int& keyNumber, values::Value& searchValue);

// APISEL1: the first component of an index key ("UPPER(sys_no)+UPPER(prodname)" gives
// "UPPER(sys_no)"); a key without ")+" comes back whole.
std::string APISEL1(std::string_view indexKey);

}  // namespace kv::browse
