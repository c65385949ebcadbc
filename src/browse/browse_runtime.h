// The browse engine's process-wide state in one object: the table of browse levels, the state of
// the browse in progress (saved and restored by every call, so that browses nest) and the
// switches of the engine. The program and every test install one with BrowseScope; br() reaches
// the installed one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browse/search_defs.h"
#include "platform/installed.h"
#include "table/work_area.h"
#include "values/expression.h"
#include "values/value.h"

namespace kv::browse {

// One browse level: the window of an open browse (0 when the level is free) and the first
// visible column the browse at that level had when it last returned.
struct BrowseLevel {
  int window = 0;
  int firstColumn = 1;
  bool taken = false;
};

// The state of the browse in progress. Every ZBROWSE call saves it on entry and restores it on
// exit.
struct BrowseState {
  int level = 0;  // the level of the browse in progress (1..20), 0 when none
  int top = 0, left = 0, rows = 8;
  int firstColumn = 1;    // 1-based index of the leftmost visible column
  int lastColumn = 1;     // rightmost column that fits in 80 screen columns
  int highlighted = 1;    // page row (1..rows) of the current record
  int filled = 1;         // page rows holding a record (at least 1)
  int innerWidth = 0;     // width between the side borders
  std::string blankRow;   // an empty record row: blanks with the column separators
  std::string activeKey;  // key expression of the limit test and the searches
  std::string searchPicture;
  int keyNumber = 0;          // which search prompt and picture apply (1-based)
  values::Value searchField;  // blank value of the search field's type and width
  std::string initialSearch;  // the search argument as key text
  std::string limit;          // upper-cased key prefix of the range
  bool newLevel = false;
  bool keyChanged = false;
  bool noSearchField = false;

  // What the engine needs besides: the table, its definition and the call's arguments.
  table::WorkArea* area = nullptr;  // the browsed table (the current one at entry)
  const SearchDefinition* definition = nullptr;
  bool hasIndex = false;  // the table had an active index at entry
  bool lookup = false;    // options empty (silent, or after "B")
  std::string title, options, help;
  values::Value searchValue;                  // its type decides the search field's type
  std::optional<values::Expression> keyExpr;  // activeKey compiled (none when it did not compile)
  std::vector<int> widths;                    // widths of the visible columns, first to last
  int right = 0;                              // screen column of the window's right border
  bool rebuild = false;                       // ZSETUPS closes and opens the window again
};

struct BrowseRuntime {
  static constexpr int kLevels = 20;
  std::array<BrowseLevel, kLevels + 1> levels{};  // 1..20 used
  BrowseState state;
  bool scrollReset = true;  // ZSETSCROLL
};

using BrowseScope = platform::Installed<BrowseRuntime>::Scope;
inline BrowseRuntime& br() { return platform::Installed<BrowseRuntime>::current(); }
inline bool hasBrowseRuntime() { return platform::Installed<BrowseRuntime>::has(); }

}  // namespace kv::browse
