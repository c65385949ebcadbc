/*
 * Keeps the switches and settings in the runtime, each setter returning the previous value so a
 * caller can restore it. ZSET redirects the cursor shape entry to the key wait's idle cursor.
 */
#include "screen/editor_settings.h"

#include <algorithm>

#include "screen/draw.h"
#include "screen/runtime.h"

namespace kv::screen {

using values::Value;

bool ZKEYON() { return rt().editor.keyOn; }
bool ZKEYON(bool on) {
  bool was = rt().editor.keyOn;
  rt().editor.keyOn = on;
  return was;
}

Value ZSET(int entry) {
  if (entry == kCursorShapeEntry) return Value(static_cast<int>(rt().keyWait.idleCursor));
  auto& table = rt().editor.settings;
  // Looking up with find keeps a read from adding an entry.
  auto it = table.find(entry);
  return it == table.end() ? Value() : it->second;
}

Value ZSET(int entry, const Value& value) {
  Value was = ZSET(entry);
  if (value.isNil()) return was;
  if (entry == kCursorShapeEntry) {
    if (!value.isNumber()) return was;
    // Out-of-range numbers take the nearest shape: 7 becomes 2.
    int n = std::clamp(static_cast<int>(value.number()), 0, 2);
    auto shape = static_cast<platform::CursorShape>(n);
    rt().keyWait.idleCursor = shape;
    setCursorShape(shape);
    return was;
  }
  rt().editor.settings[entry] = value;
  return was;
}

}  // namespace kv::screen
