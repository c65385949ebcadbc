// The record browser: shows the records of the current table in a framed, column-oriented
// window in the order of its active index, optionally only the range whose key begins with a
// limit; moves, scrolls sideways, searches by the active key in a field on the message line and
// switches the key (F10). Used as a maintenance browse (called in a loop; the window stays open
// while the caller serves the request) and as a lookup (silent or showing the list).
#pragma once

#include <string>
#include <string_view>

#include "values/value.h"

namespace kv::browse {

// The codes ZBROWSE returns.
namespace code {
constexpr int Leave = 0, Add = 1, Change = 2, Delete = 3, HotKey = 4;
}

// ZBROWSE: level 0 starts a new browse and stores its level in `level`; a maintenance caller
// passes that level back to resume after codes 1-4. options: "A", "E", "D" for a maintenance
// browse, "" for a silent lookup, "B..." for a lookup that always shows the list. search is the
// value to position on (its type sets the search field's type); noadd not empty: an empty range
// does not start Add by itself. Lookups end with their window closed and the record pointer on
// the chosen record (end of file when nothing was chosen); the ExactMatch settings slot tells whether the
// lookup found the sought key exactly. With all 20 levels taken the browse is refused with a
// message box and returns 0 without a window. A lookup ended by a hot key returns 4 with its
// window already closed and its level freed (no caller resumes a lookup).
int ZBROWSE(int& level, std::string_view title, std::string_view options, int rows, int top, int left,
            std::string_view limit, const values::Value& search, std::string_view help,
            const values::Value& noadd = {});

// Companions; they work on the browse in progress.
void ZSETUPS();                                       // builds and opens, redraws or rebuilds the window
void ZREDISP(bool fromCurrent);                       // repaints the page
void ZZREDISP();                                      // repaints keeping the current record on its row
int ZPUTBROWSE(int row, int textAttr, int lineAttr);  // draws the current record on a screen row
void ZBLINEUP();
void ZBLINEDOWN();
void ZGETOUT();                               // ZBLINEDOWN after Down, ZBLINEUP after Up
void ZBFLUSH(int key);                        // drops waiting keys equal to key from the buffer front
void ZRELBROWSE();                            // frees the level of the browse in progress
bool ZSETSCROLL();                            // the scroll-reset switch (default on)
bool ZSETSCROLL(bool on);                     // sets it; returns the previous setting
bool EMPTYINMES(const values::Value& value);  // whether a search entry is empty

}  // namespace kv::browse
