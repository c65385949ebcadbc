#include "shell/store_calls.h"

namespace kv::shell {

const StoreCalls& storeCalls() {
  static const StoreCalls store;  // holds only the store's routines, no state
  return platform::Installed<StoreCalls>::has() ? platform::Installed<StoreCalls>::current() : store;
}

}  // namespace kv::shell
