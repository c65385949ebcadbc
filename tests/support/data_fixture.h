// A whole inventory folder on a headless screen: a ShellFixture whose folder holds every table
// and index file made by the program's own file creation, plus helpers to put records in through
// another station and read tables back. Screens are then run directly (runScreen) with the key
// script typed beforehand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "support/shell_fixture.h"
#include "table/engine.h"
#include "values/value.h"

namespace kv::test {

using FieldValues = std::vector<std::pair<std::string, values::Value>>;

// How a date reads back from a table: as stored (YYYYMMDD, "" when blank) or as its day number.
enum class DateText { Stored, DayNumber };

// A field's value as the read-backs show it: texts and memos trimmed on the right, numbers as
// %g, logicals as T/F, dates as asked.
std::string shownValue(const values::Value& v, DateText dates = DateText::Stored);

// Every visible record from the top in the area's order, each as the shown values of the named
// fields joined by '|'.
std::vector<std::string> shownRows(table::WorkArea& area, const std::vector<std::string>& fields,
                                   DateText dates = DateText::Stored);

// Network mode for the fixture's station: tables opened shared, records locked.
void useNetworkMode(StationFixture& sh);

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

// Another station on the same folder: a separate engine over the given files (by default the
// real file system, names relative to the current folder).
struct OtherStation {
  explicit OtherStation(platform::FileSystem& files = platform::posixFileSystem()) : engine(files) {}
  // On the fixture's data files.
  explicit OtherStation(DataFixture& f);
  // Opens a table (shared, as on a network, unless told otherwise) with the named index files;
  // a failure counts against the test and gives nullptr.
  table::WorkArea* open(const std::string& table, bool shared = true, const std::vector<std::string>& indexFiles = {});
  // The same, standing on one record (shared).
  table::WorkArea* openAt(const std::string& table, std::uint32_t recno);
  table::Engine engine;
};

// Two stations on one inventory folder in network mode: the fixture's own, whose screens the test
// runs, and another one with its own engine on the same files, which holds locks or changes
// records in between.
struct TwoStations : DataFixture {
  TwoStations() { networkMode(); }
  OtherStation other{*this};
};

}  // namespace kv::test
