#include "store/store_runtime.h"

#include <cassert>

#include "screen/runtime.h"
#include "store/data_path.h"

namespace kv::store {

namespace {
StoreRuntime* installed = nullptr;
}  // namespace

StoreRuntime::StoreRuntime(platform::FileSystem& files, const platform::Clock* clock) : engine(files, clock) {}

StoreRuntime::~StoreRuntime() { engine.closeAll(); }

StoreScope::StoreScope(StoreRuntime& runtime) : previous_(installed) { installed = &runtime; }
StoreScope::~StoreScope() { installed = previous_; }

StoreRuntime& st() {
  assert(installed && "no store runtime installed");
  return *installed;
}

}  // namespace kv::store
