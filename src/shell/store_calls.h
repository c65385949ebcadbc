// What the shell asks of the data store besides its tables: closing every table at the end,
// the data files' creation and upgrade at start-up, and remembering and reselecting the work
// area around a hot key. The program makes these calls on the store itself; a test that counts
// them or stages their effect installs stand-ins with StoreCallsScope (every member starts as
// the store's own routine, so a test replaces only what it watches).
#pragma once

#include <functional>

#include "platform/installed.h"
#include "store/file_access.h"
#include "store/file_creation.h"

namespace kv::shell {

struct StoreCalls {
  std::function<void()> closeAllTables = store::closeAllTables;
  std::function<void()> createFiles = [] { store::KOVAC(); };
  std::function<int()> selectedArea = store::selectedArea;
  std::function<void(int)> selectArea = store::selectArea;
};

using StoreCallsScope = platform::Installed<StoreCalls>::Scope;

// The installed stand-ins, else the store's own routines.
const StoreCalls& storeCalls();

}  // namespace kv::shell
