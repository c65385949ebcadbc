// What help keeps for the whole run: only whether the four help files were once found beside the
// program (AD_TOPFILE does not look again after that), and whether a help screen is showing, so
// that F1 pressed inside help does not open help again on top of itself, and the topic page
// being shown. The shell state owns one
// and installs it with HelpScope; hs() reaches it.
#pragma once

#include "platform/installed.h"

namespace kv::help {

struct TopicPage;

struct HelpState {
  bool topicFilesFound = false;
  bool showing = false;
  TopicPage* page = nullptr;  // the topic page showing, for its key handler AD_HTMEM
};

using HelpScope = platform::Installed<HelpState>::Scope;
inline HelpState& hs() { return platform::Installed<HelpState>::current(); }
inline bool hasHelpState() { return platform::Installed<HelpState>::has(); }

}  // namespace kv::help
