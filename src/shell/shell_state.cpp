/*
 * Holds the pointer that sh() hands out; a ShellScope saves the previous pointer, installs its own
 * state and puts the old one back when destroyed, so scopes must nest.
 */
#include "shell/shell_state.h"

#include <cassert>

#include "shell/menu_actions.h"

namespace kv::shell {

namespace {
ShellState* current = nullptr;
}

ShellState::ShellState()
    : optionScreen(OPTION), helpTopics(AD_HTOP), helpTopicFilesPresent(AD_TOPFILE) {}

ShellState& sh() {
  assert(current && "no shell state installed");
  return *current;
}

bool hasShell() { return current != nullptr; }

ShellScope::ShellScope(ShellState& state)
    : previous_(current), dataPath_(state.dataPath), help_(state.help) {
  current = &state;
}

ShellScope::~ShellScope() { current = previous_; }

}  // namespace kv::shell
