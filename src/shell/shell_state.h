// The application shell's process-wide state in one object: the command-line words, the
// station name and the work-file names (the memory variables TEMP, TEMP1-TEMP4), the menus and
// their run state, and the hooks through which the layers built later plug in. The program and
// every test make one and install it with ShellScope; sh() reaches the installed one.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "help/help_state.h"
#include "shell/menu_engine.h"
#include "store/data_path.h"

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

  // TEMP is temp[0] (the station name); TEMP1 ... TEMP4 are temp[1] ... temp[4].
  std::array<std::string, 5> temp;

  MenuState menus;
  store::DataPathState dataPath;
  help::HelpState help;

  // Stand-ins for the data store's routines; empty in the program, which calls the store itself.
  std::function<void()> closeAllTables;   // closes every open table (shutdown, ZERASEF)
  std::function<void()> createFiles;      // the data files' creation and upgrade (KOVAC)
  std::function<int()> selectedArea;      // the currently selected work area
  std::function<void(int)> selectArea;    // reselects a work area

  // The screens the hot keys open. They start as the shell's own routines (OPTION, the help
  // topics); tests may put stand-ins here.
  std::function<void()> optionScreen;
  std::function<void()> helpTopics;
  std::function<bool()> helpTopicFilesPresent;
};

ShellState& sh();
bool hasShell();

// Installs a shell state (and its data path and help state) for its lifetime and puts back the previous one.
class ShellScope {
 public:
  explicit ShellScope(ShellState& state);
  ~ShellScope();
  ShellScope(const ShellScope&) = delete;
  ShellScope& operator=(const ShellScope&) = delete;

 private:
  ShellState* previous_;
  store::DataPathScope dataPath_;
  help::HelpScope help_;
};

}  // namespace kv::shell
