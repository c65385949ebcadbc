#include "screen/runtime.h"

namespace kv::screen {

values::DateSettings dateSettings() { return {rt().dateFormat, rt().os.clock->today().year}; }

}  // namespace kv::screen
