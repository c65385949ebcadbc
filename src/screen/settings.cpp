/*
 * Fills the slots with their starting values and reads and replaces them by number; ZWINSTATIC
 * does so in the installed runtime's store, so one must be installed.
 */
#include "screen/settings.h"

#include <cassert>

#include "screen/runtime.h"

namespace kv::screen {

using values::Value;

Settings::Settings() {
  // Kinds and initial values as the store has them at load, before start-up changes any.
  const Value initial[kSlots] = {
      true,  true, "",    "",    true, 0,  "107700N", "", "",   0,      // 1-10
      0,     0,    0,     0,     0,    0,  false,     0,  true, false,  // 11-20
      false, "",   false, false, "",   "", 22,        27, 7,    13,     // 21-30
      1,     6,    18,    3,     5,    24, 28,        -9, "",   "",     // 31-40
  };
  // Slots count from 1 and the array from 0: initial[29] is slot 30.
  for (int i = 0; i < kSlots; ++i) slots_[i] = initial[i];
}

const Value& Settings::get(int slot) const {
  assert(slot >= 1 && slot <= kSlots);
  return slots_[slot - 1];
}

Value Settings::set(int slot, const Value& value) {
  assert(slot >= 1 && slot <= kSlots);
  // Copied before the write, so a caller can hand it back later to restore the slot.
  Value old = slots_[slot - 1];
  if (!value.isNil()) slots_[slot - 1] = value;
  return old;
}

Value ZWINSTATIC(int slot) { return rt().settings.get(slot); }
Value ZWINSTATIC(int slot, const Value& value) { return rt().settings.set(slot, value); }

}  // namespace kv::screen
