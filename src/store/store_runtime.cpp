/*
 * Ties the engine's open tables to one object's lifetime.
 */
#include "store/store_runtime.h"

namespace kv::store {

StoreRuntime::StoreRuntime(platform::FileSystem& files, const platform::Clock* clock) : engine(files, clock) {}

// Tables close before workFileLock is released.
StoreRuntime::~StoreRuntime() { engine.closeAll(); }

}  // namespace kv::store
