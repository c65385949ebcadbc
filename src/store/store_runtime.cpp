#include "store/store_runtime.h"

#include "screen/runtime.h"

namespace kv::store {

namespace {

// The program installs its screen runtime before the store's and removes it after, so the
// engine can keep the screen runtime's provider for its whole life.
const values::DateProvider* installedDates() { return screen::hasRuntime() ? &screen::rt().dates : nullptr; }

}  // namespace

StoreRuntime::StoreRuntime(platform::FileSystem& files, platform::Clock* clock)
    : engine(files, clock, installedDates()) {}

// Tables close before workFileLock is released.
StoreRuntime::~StoreRuntime() { engine.closeAll(); }

}  // namespace kv::store
