// A fresh screen runtime on a headless terminal, a manual clock and a tone recorder, for tests
// that drive screens with scripted keys and read back rows and attributes.
#pragma once

#include <map>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "screen/runtime.h"
#include "support/recording_printer.h"

namespace kv::test {

struct HeadlessRuntime {
  explicit HeadlessRuntime(bool colour = true);

  platform::ManualClock clock;
  platform::HeadlessTerminal terminal;
  platform::RecordingSound sound;
  std::map<std::string, std::string> env;
  RecordingPrintService printer;
  platform::Platform os;
  screen::Runtime screen;
  screen::RuntimeScope scope;

  // What the screen buffer holds now (not only what was last presented).
  std::string row(int r) const { return screen.console.screen().rowText(r); }
  std::uint8_t attr(int r, int c) const { return screen.console.screen().attrAt(r, c); }
  // Row r without trailing blanks.
  std::string rowTrimmed(int r) const;
};

}  // namespace kv::test
