/*
 * Keeps a pointer to the installed help state; nested scopes each put back the one they found,
 * innermost first.
 */
#include "help/help_state.h"

#include <cassert>

namespace kv::help {

namespace {
HelpState* current = nullptr;
}

HelpState& hs() {
  assert(current && "no help state installed");
  return *current;
}

bool hasHelpState() { return current != nullptr; }

HelpScope::HelpScope(HelpState& state) : previous_(current) { current = &state; }

HelpScope::~HelpScope() { current = previous_; }

}  // namespace kv::help
