// Key selection of the inventory tables and the first component of a compound index key.
#include "browse/search_defs.h"

namespace kv::browse {

void FUNCTION10(std::string_view, int&, values::Value&) {}

std::string APISEL1(std::string_view key) { return std::string(key); }

}  // namespace kv::browse
