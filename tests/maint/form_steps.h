// Keys the maintenance tests type into an entry form's field pick.
#pragma once

#include "platform/keys.h"
#include "support/data_fixture.h"

namespace kv::test {

// Picks field n in the field pick (it starts on field 1) and takes it.
inline void pickField(DataFixture& f, int n) {
  for (int i = 1; i < n; ++i) f.keys().press(key::Down);
  f.keys().press(key::Enter);
}

// Esc from the field pick, then "Accept".
inline void acceptChanges(DataFixture& f) { f.keys().press(key::Esc).type("A"); }

}  // namespace kv::test
