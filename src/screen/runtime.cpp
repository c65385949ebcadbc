/*
 * Builds the date settings from the installed runtime on each call.
 */
#include "screen/runtime.h"
#include "values/date_format.h"

namespace kv::screen {

values::DateSettings dateSettings() { return {rt().dateFormat, rt().os.clock->today().year}; }

}  // namespace kv::screen
