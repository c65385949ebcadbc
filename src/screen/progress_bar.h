// The progress bar of a pass over a table.
#pragma once

#include <string>
#include <string_view>

namespace kv::screen {

// The progress bar, called once per record with the record number and the table's count:
// opens its window on the first call (not for fewer than 10 records), extends the bar about 52
// times over the table and closes at the last record. Always returns "".
std::string ZDISPGRAPH(std::string_view caption, long recno, long count);

}  // namespace kv::screen
