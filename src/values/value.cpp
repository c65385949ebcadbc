/*
 * Lends out the held text; the static empty string outlives the call.
 */
#include "values/value.h"

namespace kv::values {

const std::string& Value::text() const {
  static const std::string empty;
  return isText() ? std::get<std::string>(v_) : empty;
}

}  // namespace kv::values
