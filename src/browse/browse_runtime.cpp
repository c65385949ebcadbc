/*
 * Tracks the browse runtime in use through one pointer, which a scope sets and br() dereferences.
 */
#include "browse/browse_runtime.h"

#include <cassert>

namespace kv::browse {

namespace {
BrowseRuntime* installed = nullptr;
}  // namespace

BrowseScope::BrowseScope(BrowseRuntime& runtime) : previous_(installed) { installed = &runtime; }
// Scopes must end in reverse order of creation, or an outdated pointer comes back.
BrowseScope::~BrowseScope() { installed = previous_; }

BrowseRuntime& br() {
  assert(installed && "no browse runtime installed");
  return *installed;
}

bool hasBrowseRuntime() { return installed != nullptr; }

}  // namespace kv::browse
