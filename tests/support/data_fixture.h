// A whole inventory folder on a headless screen: a ShellFixture whose folder holds every table
// and index file made by the program's own file creation, plus helpers to put records in through
// another station and read tables back. Screens are then run directly (runScreen) with the key
// script typed beforehand.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/shell_fixture.h"
#include "table/engine.h"
#include "values/value.h"

namespace kv::test {

using FieldValues = std::vector<std::pair<std::string, values::Value>>;

struct DataFixture {
  DataFixture();  // creates the tables; single-user mode

  // Network mode: tables opened shared, records locked.
  void networkMode();

  // Appends one record per entry through a separate engine (another station); memo fields take
  // their text.
  void add(const std::string& table, const std::vector<FieldValues>& records);
  // The visible records of a table in record order, each as the trimmed texts of the named
  // fields joined by '|' (numbers as %g, dates as YYYYMMDD, logicals as T/F).
  std::vector<std::string> rows(const std::string& table, const std::vector<std::string>& fields);

  // Runs a screen until it returns (true) or the key script runs dry (false). Whatever the
  // screen left open is closed afterwards only by the fixture's end.
  bool runScreen(const std::function<void()>& screen);

  std::string row(int r) const { return sh.row(r); }
  std::uint8_t attr(int r, int c) const { return sh.attr(r, c); }
  std::string text(int r, int col, std::size_t count) const { return sh.text(r, col, count); }
  bool saw(std::string_view s) const { return sh.terminal.saw(s); }
  platform::HeadlessTerminal& keys() { return sh.keys; }

  ShellFixture sh;
};

}  // namespace kv::test
