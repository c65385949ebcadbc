// The copies that runs which stopped left beside the tables of the catalogue and their index
// files (table/leftovers.h): removed at the start of the screens and of every command that may
// write, listed by the check. A table another program has open keeps its copies until a start
// finds it free.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "store/catalogue.h"

namespace kv::store {

// The paths of a table's index files, each prefix + name + ".kvx".
std::vector<std::string> indexPaths(const TableDef& t, std::string_view prefix);

// Removes the leftovers of every table of the catalogue in the folder prefix names ("" for the
// current folder, else ending in '/'); the paths removed.
std::vector<std::string> removeLeftovers(platform::FileSystem& fs, std::string_view prefix);
// The same, asking which copies are there of listing (the folder's names, listed by the caller).
std::vector<std::string> removeLeftovers(platform::FileSystem& fs, std::string_view prefix,
                                         platform::FolderNames& listing);

}  // namespace kv::store
