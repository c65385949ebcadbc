// State the field editor keeps across fields (see field_editor.h).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "values/value.h"

namespace kv::screen {

struct EditorState {
  std::optional<int> fieldNo;  // the form's field number ZGET; nullopt until a screen declares it
  bool keyBar = false;         // ZBKEY: the key bar is shown on row 24
  bool keyOn = false;          // ZKEYON: key selection allowed (a browse is active)
  bool confirm = false;        // a full field waits for Enter instead of moving on
  // Up and Down leave an input field: start-up turns it on at first start. ZGET edits every
  // field on its own, so Up and Down end a field whether it is on or not.
  bool upDownLeave = false;
  int browseEndKey = 0;                   // key that ended a field in the browse context
  std::optional<bool> memoFlag;           // MEMOFLAG: a memo text was changed
  bool setGetBounce = false;              // ZSETGET stopped at 1: its next call moves on whatever the key
  std::map<int, values::Value> settings;  // ZSET entries other than 5 (the memo editor's)
};

}  // namespace kv::screen
