#include "shell/program_entry.h"

#include <exception>
#include <iostream>
#include <memory>

#include "browse/browse_runtime.h"
#include "help/context_help.h"
#include "platform/exit_guard.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/editor_state.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/yes_no.h"
#include "shell/main_screen.h"
#include "shell/menu_engine.h"
#include "shell/menu_tree.h"
#include "shell/shell_state.h"
#include "shell/start_up.h"
#include "shell/store_calls.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/leftovers.h"
#include "store/store_runtime.h"
#include "store/work_files.h"

namespace kv::shell {

using screen::rt;
using values::Value;
namespace slot = screen::slot;

namespace {

// Reached only after a confirmed exit; an exception thrown in KOVA bypasses it.
void shutdown() {
  screen::setColour("W/N");
  screen::clearScreen();
  closeAllTables();
  screen::setCursorShape(platform::CursorShape::Underline);
  ZERASEF();
  screen::console().show();
}

bool exitConfirmed() { return screen::askYesNo("Exit?"); }

}  // namespace

void runFileCreation() { storeCalls().createFiles(); }

void closeAllTables() { storeCalls().closeAllTables(); }

void ZERASEF() {
  // The tables are closed first because this run may itself hold the work tables that are about to
  // be erased.
  closeAllTables();
  const std::string& station = store::stationName();
  if (!store::workTableExists(station)) return;
  // Another program of this station that is using them keeps them.
  (void)store::eraseWorkFiles(station);
}

void KOVA(std::string_view word1, std::string_view word2) {
  ShellState& s = sh();
  auto& settings = rt().settings;
  s.word1 = std::string(word1);
  s.word2 = std::string(word2);

  settings.set(slot::Shadows, true);
  settings.set(slot::MenuBorder, 2);
  screen::ZSETBLANK(true, 120);
  settings.set(slot::PopupBorder, 1);
  settings.set(slot::AltIndexKey, -9);

  screen::ZWAIT(screen::KeyReader(screen::plainKeyRead));
  help::installHelp();  // F1 in every key wait

  // Names the station (file creation, upgrade and reorganising build their work tables under
  // its names) and decides network mode.
  const std::string station = ZUSER(kAppId, Value(""), kVersion);
  // What a killed run of this station left behind goes now; files another running program of
  // the station holds stay.
  (void)store::eraseWorkFiles(station);
  // So do the copies a killed rewrite left beside a table, unless another program has it open.
  // One listing of the folder tells which copies are there and, below, whether the inventory
  // is (on a network share each name looked up alone is a round trip).
  platform::FolderNames listing(store::engine().fileSystem(), store::ZDOSPATH());
  (void)store::removeLeftovers(store::engine().fileSystem(), store::ZDOSPATH(), listing);

  screen::ZMSGLINE(23);
  screen::console().setTypeAhead(15);
  rt().editor.confirm = false;
  // Two-digit years are resolved by the values layer's century window.
  const bool fourDigitYears = rt().dates.format().find("yyyy") != std::string::npos;
  rt().dates.setFormat(fourDigitYears ? "mm/dd/yyyy" : "mm/dd/yy");
  setMenuWrap(true);
  screen::setCursorShape(platform::CursorShape::Hidden);

  settings.set(slot::DimBrowse, true);
  ZMENUTYPE("P");
  screen::ZMSGLINE(23);

  ZSCREEN("Kovasto", kNoticeYear, kNoticeOwner, true);

  bindHotKeys();
  MENULOAD();

  if (!listing.exists(store::dataFile("system.dbf")) || isUpgradeWord(s.word1) || isUpgradeWord(s.word2))
    runFileCreation();

  AD_STAR();
  ZMENUINIT();
  if (s.coloursReplaced)
    screen::ZERRORBEEP("The stored screen colours could not be used: the standard colours are set");

  do {
    ZMENGET(0);
  } while (!exitConfirmed());

  shutdown();
}

int runProgram(const std::string& word1, const std::string& word2) {
  // The data folder is the one the program was started in; the default printout folder is there.
  platform::SystemPlatform system;
  std::string error;
  if (!system.openTerminal(&error)) {
    std::cerr << "kovasto: " << error << "\n";
    return 1;
  }
  platform::Platform& os = system.os;
  platform::Terminal* term = os.terminal;
  platform::installExitGuard([term] { term->shutdown(); });

  int status = 0;
  {
    screen::Runtime runtime(os);
    screen::RuntimeScope runtimeScope(runtime);
    ShellState shell;
    ShellScope shellScope(shell);
    store::StoreRuntime storeRuntime(*os.files, os.clock);
    store::StoreScope storeScope(storeRuntime);
    browse::BrowseRuntime browseRuntime;
    browse::BrowseScope browseScope(browseRuntime);
    try {
      KOVA(word1, word2);
    } catch (const ProgramEnd& end) {
      status = end.status;
    } catch (const std::exception& e) {
      platform::fatalExit(std::string("run-time error: ") + e.what());
    } catch (...) {
      platform::fatalExit("run-time error");
    }
  }
  platform::runExitGuard();
  platform::installExitGuard(nullptr);
  return status;
}

}  // namespace kv::shell
