// What help keeps for the whole run: only whether the four help files were once found beside the
// program (AD_TOPFILE does not look again after that), and whether a help screen is showing, so
// that F1 pressed inside help does not open help again on top of itself, and the topic page
// being shown. The shell state owns one
// and installs it with HelpScope; hs() reaches it.
#pragma once

namespace kv::help {

struct TopicPage;

struct HelpState {
  bool topicFilesFound = false;
  bool showing = false;
  TopicPage* page = nullptr;  // the topic page showing, for its key handler AD_HTMEM
};

HelpState& hs();
bool hasHelpState();

class HelpScope {
 public:
  explicit HelpScope(HelpState& state);
  ~HelpScope();
  HelpScope(const HelpScope&) = delete;
  HelpScope& operator=(const HelpScope&) = delete;

 private:
  HelpState* previous_;
};

}  // namespace kv::help
