#include "screen/runtime.h"

#include <cassert>

namespace kv::screen {

namespace {
Runtime* current = nullptr;
}

Runtime& rt() {
  assert(current && "no screen runtime installed");
  return *current;
}

bool hasRuntime() { return current != nullptr; }

values::DateSettings dateSettings() { return {rt().dateFormat, rt().os.clock->today().year}; }

RuntimeScope::RuntimeScope(Runtime& runtime) : previous_(current) { current = &runtime; }
RuntimeScope::~RuntimeScope() { current = previous_; }

}  // namespace kv::screen
