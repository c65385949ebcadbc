// A station on a headless terminal, in a fresh temporary folder that is the current directory
// for the fixture's lifetime: a manual clock, scripted keys, a tone recorder, a fixed
// environment, the real file system, the screen, store and browse runtimes (StationFixture);
// and a whole shell on top of it (ShellFixture), whose run() plays KOVA until the script ends.
//
// The terminal also remembers every row it was ever shown, so a test can ask whether a message
// appeared after its box has closed again, and it ends a script that has run dry after a minute
// of waiting (a blanked screen would otherwise wait for days of clock time).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "browse/browse_runtime.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "screen/runtime.h"
#include "shell/shell_state.h"
#include "shell/store_calls.h"
#include "store/store_runtime.h"
#include "support/recording_printer.h"
#include "support/temp_folder.h"

namespace kv::test {

class WatchingTerminal final : public platform::Terminal {
 public:
  explicit WatchingTerminal(platform::HeadlessTerminal& inner) : inner_(inner) {}

  void present(const platform::ScreenBuffer& buf) override;
  bool waitForKey(int timeoutMs) override;
  std::optional<int> takeKey() override { return inner_.takeKey(); }
  bool hasColour() const override { return inner_.hasColour(); }
  void bell() override { inner_.bell(); }
  void shutdown() override { inner_.shutdown(); }

  // Whether any row shown so far contained text (code page 437).
  bool saw(std::string_view text) const;

  std::set<std::string> rowsSeen;
  std::function<void(const platform::ScreenBuffer&)> onPresent;
  std::int64_t idleLimitMs = 60'000;

 private:
  platform::HeadlessTerminal& inner_;
  std::int64_t idleMs_ = 0;
};

// Everything below the shell: the data store runs on it without a shell state.
struct StationFixture {
  explicit StationFixture(bool colour = true);

  TempFolder folder;
  platform::ManualClock clock;
  platform::HeadlessTerminal keys;
  WatchingTerminal terminal;
  platform::RecordingSound sound;
  std::map<std::string, std::string> env;
  RecordingPrintService printer;
  platform::Platform os;
  screen::Runtime screen;
  screen::RuntimeScope scope;
  store::StoreRuntime store;
  store::StoreScope storeScope;
  browse::BrowseRuntime browse;
  browse::BrowseScope browseScope;

  // Writes a configuration file (bytes as given) so that start-up skips the first-start dialog.
  void writeConfig(std::string_view bytes);
  // A configuration for the owner with the default colour code.
  void writeConfigFor(std::string_view owner);
  void writeFile(const std::string& name, std::string_view bytes = "x");
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;

  std::string row(int r) const { return screen.console.screen().rowText(r); }
  std::uint8_t attr(int r, int c) const { return screen.console.screen().attrAt(r, c); }
  std::uint8_t ch(int r, int c) const { return screen.console.screen().at(r, c).ch; }
  // The text of row r from column col, count characters long.
  std::string text(int r, int col, std::size_t count) const { return row(r).substr(col, count); }
};

struct ShellFixture : StationFixture {
  explicit ShellFixture(bool colour = true) : StationFixture(colour), shellScope(shell), storeCallsScope(storeCalls) {}

  shell::ShellState shell;
  shell::ShellScope shellScope;
  // The shell's calls on the store; a test replaces the ones it watches.
  shell::StoreCalls storeCalls;
  shell::StoreCallsScope storeCallsScope;

  // Runs KOVA with the words: true when it ended (Exit? answered Yes), false when the key
  // script ran out first.
  bool run(std::string_view word1 = "", std::string_view word2 = "");
};

}  // namespace kv::test
