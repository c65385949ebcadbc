#include "store/data_path.h"

#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/store_runtime.h"

namespace kv::store {

const std::string& ZDOSPATH() { return st().dataPrefix; }

const std::string& ZDOSPATH(std::string_view prefix) {
  st().dataPrefix = std::string(prefix);
  return st().dataPrefix;
}

std::string dataFile(std::string_view name) { return ZDOSPATH() + std::string(name); }

bool dataFileExists(std::string_view name) { return engine().fileSystem().exists(dataFile(name)); }

bool sharedOpening() { return screen::rt().settings.flag(screen::slot::Network); }

}  // namespace kv::store
