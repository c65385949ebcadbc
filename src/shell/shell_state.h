// The application shell's process-wide state in one object: the command-line words, the menus
// and their run state, the help state, and the hot keys' screens. The program and every test
// make one and install it with ShellScope; sh() reaches the installed one. The station name and
// the work-file names are the store's (store/work_files.h).
#pragma once

#include <functional>
#include <string>

#include "help/help_state.h"
#include "platform/installed.h"
#include "shell/menu_engine.h"

namespace kv::shell {

// Ends the program on purpose (the version check of start-up); runProgram turns it into the
// exit status after the terminal has been restored.
struct ProgramEnd {
  int status = 0;
};

struct ShellState {
  ShellState();
  ShellState(const ShellState&) = delete;
  ShellState& operator=(const ShellState&) = delete;

  std::string word1, word2;  // the command-line words, "" when missing
  // Start-up found the stored colours unusable and put the standard ones in their place.
  bool coloursReplaced = false;

  MenuState menus;
  help::HelpState help;

  // The screens the hot keys open. They start as the shell's own routines (OPTION, the help
  // topics); tests may put stand-ins here.
  std::function<void()> optionScreen;
  std::function<void()> helpTopics;
  std::function<bool()> helpTopicFilesPresent;
};

inline ShellState& sh() { return platform::Installed<ShellState>::current(); }
inline bool hasShell() { return platform::Installed<ShellState>::has(); }

// Installs a shell state and its help state for its lifetime and puts back the previous ones.
class ShellScope {
 public:
  explicit ShellScope(ShellState& state) : shell_(state), help_(state.help) {}

 private:
  platform::Installed<ShellState>::Scope shell_;
  help::HelpScope help_;
};

}  // namespace kv::shell
