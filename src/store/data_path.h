// Where the data files live and how they are opened: the data-directory prefix put in front of
// the names of the tables, the configuration file and the station's work files, and whether
// tables are opened shared (network mode) or exclusively. Start-up sets both once; the file
// layer reads them for every table it opens.
//
// The state is one object per run, installed with DataPathScope (the shell's runtime owns it),
// so that tests get a fresh one and nothing is kept in statics.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace kv::store {

struct DataPathState {
  std::string prefix;            // "" at start-up: the current directory
  bool sharedOpening = false;    // true in network mode
  platform::FileSystem* files = &platform::posixFileSystem();
};

// Installs a state for its lifetime and puts back the one installed before.
class DataPathScope {
 public:
  explicit DataPathScope(DataPathState& state);
  ~DataPathScope();
  DataPathScope(const DataPathScope&) = delete;
  DataPathScope& operator=(const DataPathScope&) = delete;

 private:
  DataPathState* previous_;
};

// The installed state; using it with none installed is a programming error.
DataPathState& dataPathState();

// ZDOSPATH: the data-directory prefix; with an argument it first sets it.
const std::string& ZDOSPATH();
const std::string& ZDOSPATH(std::string_view prefix);

// The prefix followed by name.
std::string dataFile(std::string_view name);
// Whether the file name exists in the data directory.
bool dataFileExists(std::string_view name);

// Shared (true) or exclusive (false) opening of tables.
bool sharedOpening();
void setSharedOpening(bool shared);

}  // namespace kv::store
