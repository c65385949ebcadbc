// The editor's switches and settings table, kept between the screens that edit.
#pragma once

#include "values/value.h"

namespace kv::screen {

// The key-selection switch of a browse; with an argument sets it. Returns the previous setting.
bool ZKEYON();
bool ZKEYON(bool on);
// The entry of the editor settings table that holds the cursor shape outside field editing
// (0 hidden, 1 underline, 2 block), shown at once when set.
constexpr int kCursorShapeEntry = 5;

// ZSET(n [, value]): the editor settings table; returns the previous value, nil only reads.
// Besides the cursor shape the entries are kept for the memo editor (nil until set).
values::Value ZSET(int entry);
values::Value ZSET(int entry, const values::Value& value);

}  // namespace kv::screen
