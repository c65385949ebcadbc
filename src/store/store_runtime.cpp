#include "store/store_runtime.h"

#include <filesystem>
#include <system_error>

#include "screen/runtime.h"
#include "store/data_path.h"

namespace kv::store {

namespace {

StoreRuntime* installed = nullptr;

// The runtime made on demand when none was installed, and what it was made for.
struct OnDemand {
  std::unique_ptr<StoreRuntime> runtime;
  const void* screen = nullptr;
  const void* dataPath = nullptr;
  std::string folder;
};
OnDemand& onDemand() {
  static OnDemand holder;
  return holder;
}

std::string currentFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

}  // namespace

StoreRuntime::StoreRuntime(platform::FileSystem& files, const platform::Clock* clock) : engine(files, clock) {}

StoreRuntime::~StoreRuntime() { engine.closeAll(); }

StoreScope::StoreScope(StoreRuntime& runtime) : previous_(installed) { installed = &runtime; }
StoreScope::~StoreScope() { installed = previous_; }

StoreRuntime& st() {
  if (installed) return *installed;
  OnDemand& d = onDemand();
  const void* screen = screen::hasRuntime() ? &screen::rt() : nullptr;
  const void* path = &dataPathState();
  std::string folder = currentFolder();
  if (!d.runtime || d.screen != screen || d.dataPath != path || d.folder != folder) {
    d.runtime.reset();
    d.runtime = std::make_unique<StoreRuntime>(*dataPathState().files, screen ? screen::rt().os.clock : nullptr);
    d.screen = screen;
    d.dataPath = path;
    d.folder = std::move(folder);
  }
  return *d.runtime;
}

}  // namespace kv::store
