// Placeholder until the search definitions are built.
#include "browse/search_defs.h"

namespace kv::browse {

const SearchDefinition* SARRAYS(std::string_view) { return nullptr; }
void FUNCTION10(std::string_view, int&, values::Value&) {}
std::string APISEL1(std::string_view key) { return std::string(key); }

}  // namespace kv::browse
