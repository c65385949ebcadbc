// Serial numbers and UUIDs that firmware hands out when the maker filled in nothing: the same
// value on thousands of machines, so never a way to tell one host or device from another.
#pragma once

#include <string_view>

namespace kv::discover {

// Empty, a placeholder text ("To be filled by O.E.M.", "Default string", "Not Specified", ...),
// or one character repeated (all zeros, all F, all X), blanks and dashes aside.
bool isFakeSerial(std::string_view serial);
// As isFakeSerial, and the well-known placeholder UUIDs.
bool isFakeUuid(std::string_view uuid);

}  // namespace kv::discover
