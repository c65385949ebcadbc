/*
 * Fills the three hot-key hooks GOHOT uses, so none starts empty.
 */
#include "shell/shell_state.h"

#include "shell/menu_actions.h"

namespace kv::shell {

ShellState::ShellState() : optionScreen(OPTION), helpTopics(AD_HTOP), helpTopicFilesPresent(AD_TOPFILE) {}

}  // namespace kv::shell
