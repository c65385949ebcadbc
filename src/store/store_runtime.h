// The data store's process-wide state in one object: the table engine of this station (and
// through it the file system), where the data files live, the station's work files, the
// registry of which procedure activation opened which table, the work-area numbers the hot keys
// remember, and a hook tests use to act while the store pauses for another station.
//
// The program and every test install one with StoreScope; st() reaches it, so a fresh test never
// sees the tables of the one before.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/installed.h"
#include "table/engine.h"

namespace kv::store {

// One procedure activation's tables: the owner key ("  2SOFTWRE": nesting depth in three
// characters, then the procedure name) and the aliases it opened, each filled to 8 characters.
struct OwnerEntry {
  std::string key;
  std::vector<std::string> aliases;
};

struct StoreRuntime {
  // The engine evaluates with the installed screen runtime's date provider, when there is one.
  StoreRuntime(platform::FileSystem& files, platform::Clock* clock);
  ~StoreRuntime();
  StoreRuntime(const StoreRuntime&) = delete;
  StoreRuntime& operator=(const StoreRuntime&) = delete;

  table::Engine engine;
  std::vector<OwnerEntry> registry;
  std::vector<std::string> owners;        // the procedure names of the open OwnerScopes
  std::map<std::string, int> areaNumber;  // alias -> work-area number (1, 2, ...)
  // The data-directory prefix put in front of the names of the tables, the configuration file
  // and the work files (data_path.h); "" at start-up: the current directory.
  std::string dataPrefix;
  // The station name start-up chose (the memory variable TEMP); the work-file names derive from
  // it (work_files.h). The lock on the work files while in use.
  std::string station = "STAT0";
  std::unique_ptr<platform::File> workFileLock;
  int workFileUses = 0;

  // Called before every pause of a wait for another station, with the wait message; tests use it
  // to look at the message line or to let the other station go.
  std::function<void(std::string_view message)> onPause;
  // The last failure the file layer reported to the user ("" after a success).
  std::string lastError;
};

using StoreScope = platform::Installed<StoreRuntime>::Scope;
inline StoreRuntime& st() { return platform::Installed<StoreRuntime>::current(); }

// The engine of this station.
inline table::Engine& engine() { return st().engine; }

}  // namespace kv::store
