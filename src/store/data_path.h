// Where the data files live and how tables are opened: the data-directory prefix put in front of
// the names of the tables, the configuration file and the station's work files, and whether
// tables are opened shared (network mode) or exclusively. Start-up sets the prefix once; the
// file layer reads both for every table it opens.
//
// The prefix is part of the store's runtime (store_runtime.h). Network mode has one owner, the
// settings store's network flag that start-up sets; opening reads it from there.
#pragma once

#include <string>
#include <string_view>

namespace kv::store {

// ZDOSPATH: the data-directory prefix; with an argument it first sets it.
const std::string& ZDOSPATH();
const std::string& ZDOSPATH(std::string_view prefix);

// The prefix followed by name.
std::string dataFile(std::string_view name);
// Whether the file name exists in the data directory.
bool dataFileExists(std::string_view name);

// Shared (true, network mode) or exclusive (false) opening of tables.
bool sharedOpening();

}  // namespace kv::store
