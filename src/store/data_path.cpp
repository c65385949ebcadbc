/*
 * Keeps a pointer to the installed state and answers the path and opening questions from it, so a
 * DataPathScope must be alive before the functions are called.
 */
#include "store/data_path.h"

#include <cassert>

namespace kv::store {

namespace {
DataPathState* current = nullptr;
}

// Remembering the earlier pointer lets scopes nest, as long as they end in reverse order.
DataPathScope::DataPathScope(DataPathState& state) : previous_(current) { current = &state; }
DataPathScope::~DataPathScope() { current = previous_; }

DataPathState& dataPathState() {
  assert(current && "no data path state installed");
  return *current;
}

const std::string& ZDOSPATH() { return dataPathState().prefix; }

const std::string& ZDOSPATH(std::string_view prefix) {
  dataPathState().prefix = std::string(prefix);
  return dataPathState().prefix;
}

std::string dataFile(std::string_view name) { return ZDOSPATH() + std::string(name); }

bool dataFileExists(std::string_view name) { return dataPathState().files->exists(dataFile(name)); }

bool sharedOpening() { return dataPathState().sharedOpening; }
void setSharedOpening(bool shared) { dataPathState().sharedOpening = shared; }

}  // namespace kv::store
