// Case folding for comparing what the user typed with item texts and names. Only the ASCII
// letters change, so the code page 437 characters above 127 compare as they are.
#pragma once

#include <string>
#include <string_view>

namespace kv::screen {

// The text with a-z turned into A-Z.
inline std::string upperCase(std::string_view text) {
  std::string u(text);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace kv::screen
