// Reorganize/Sort: removes the records marked deleted from every table and rebuilds every index
// file of the catalogue; the list sort does the same for the report generator's tables.
//
// Each table is copied (its visible records, in record order, with their memo texts) into the
// station's work table TEMP, and TEMP is then moved into place by the engine's journalled
// replacement: at every moment either the old or the new table is complete on disk.
#pragma once

#include <string_view>

namespace kv::store {

int FSORT();
void ZFSORT();
// Packs one table and builds one index file over it, when the table exists.
void ZFSORT1(std::string_view table, std::string_view index, std::string_view expression, std::string_view title);

// Rebuilds the catalogue's index files of one table (any letter case) under exclusive use, as
// the reorganisation builds them, and leaves its records alone; false when reported as failed
// (no such table, it cannot be had for exclusive use, a build failed).
bool reindexTable(std::string_view table);

}  // namespace kv::store
